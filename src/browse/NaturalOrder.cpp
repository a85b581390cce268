#include "browse/NaturalOrder.h"

#include <cstddef>
#include <cstdint>

namespace umbravue::browse {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// One character of a name, folded to small letters. Valid two-byte UTF-8 sequences are
// decoded so Cyrillic capitals fold too; any other byte stands for itself, which keeps
// names that are not UTF-8 comparable.
std::uint32_t nextFolded(std::string_view s, std::size_t& i) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
        ++i;
        return (c0 >= 'A' && c0 <= 'Z') ? c0 + 0x20u : c0;
    }
    if ((c0 & 0xE0) == 0xC0 && i + 1 < s.size()) {
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if ((c1 & 0xC0) == 0x80) {
            std::uint32_t code = ((c0 & 0x1Fu) << 6) | (c1 & 0x3Fu);
            if (code >= 0x80) {  // not an overlong form
                i += 2;
                if (code >= 0x0410 && code <= 0x042F) return code + 0x20;  // А-Я
                if (code >= 0x0400 && code <= 0x040F) return code + 0x50;  // Ѐ-Џ, Ё among them
                return code;
            }
        }
    }
    // Multi-byte sequences beyond two bytes compare by their lead and trail bytes in turn;
    // UTF-8 keeps code point order that way. Shift above the two-byte range so a lone high
    // byte never equals a decoded letter.
    ++i;
    return 0x110000u + c0;
}

// Compares the digit runs starting at i and j by value; advances both past their runs.
int compareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isDigit(static_cast<unsigned char>(a[i + 1]))) ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isDigit(static_cast<unsigned char>(b[j + 1]))) ++j;
    std::size_t endA = i, endB = j;
    while (endA < a.size() && isDigit(static_cast<unsigned char>(a[endA]))) ++endA;
    while (endB < b.size() && isDigit(static_cast<unsigned char>(b[endB]))) ++endB;
    const std::size_t lengthA = endA - i, lengthB = endB - j;
    int result = 0;
    if (lengthA != lengthB) {
        result = lengthA < lengthB ? -1 : 1;
    } else {
        const int bytes = a.substr(i, lengthA).compare(b.substr(j, lengthB));
        result = bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    i = endA;
    j = endB;
    return result;
}

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            if (const int runs = compareDigitRuns(a, i, b, j); runs != 0) return runs;
            continue;
        }
        const std::uint32_t fa = nextFolded(a, i);
        const std::uint32_t fb = nextFolded(b, j);
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool naturalLess(std::string_view a, std::string_view b) {
    const int natural = naturalCompare(a, b);
    if (natural != 0) return natural < 0;
    return a < b;
}

}  // namespace umbravue::browse
