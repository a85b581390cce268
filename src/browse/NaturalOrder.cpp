#include "browse/NaturalOrder.h"

#include <cstddef>
#include <cstdint>

namespace umbravue::browse {

namespace {

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// One character of a name, folded to small letters. Valid two-byte UTF-8 sequences are
// decoded so Cyrillic capitals fold too; any other byte stands for itself, which keeps
// names that are not UTF-8 comparable.
std::uint32_t nextFolded(std::string_view s, std::size_t& i)
{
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
int compareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j)
{
    while (i < a.size() && a[i] == '0' && i + 1 < a.size() &&
           isDigit(static_cast<unsigned char>(a[i + 1])))
        ++i;
    while (j < b.size() && b[j] == '0' && j + 1 < b.size() &&
           isDigit(static_cast<unsigned char>(b[j + 1])))
        ++j;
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

int naturalCompare(std::string_view a, std::string_view b)
{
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

namespace {

// Code points in the order-preserving UTF-8 form, extended to the 0x110000 range used for
// stray bytes above.
void appendCode(std::string& key, std::uint32_t code)
{
    if (code < 0x80) {
        key += static_cast<char>(code);
    } else if (code < 0x800) {
        key += static_cast<char>(0xC0 | (code >> 6));
        key += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        key += static_cast<char>(0xE0 | (code >> 12));
        key += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        key += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        key += static_cast<char>(0xF0 | (code >> 18));
        key += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        key += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        key += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string naturalSortKey(std::string_view name)
{
    std::string key;
    appendNaturalSortKey(key, name);
    return key;
}

void appendNaturalSortKey(std::string& key, std::string_view name)
{
    std::size_t i = 0;
    while (i < name.size()) {
        if (!isDigit(static_cast<unsigned char>(name[i]))) {
            appendCode(key, nextFolded(name, i));
            continue;
        }
        // A digit run: every run sorts where its first digit would among other characters
        // (no other character lies in '0'..'9'), then by the length of its value, then by
        // its digits. Lengths below 255 take one byte, longer ones 0xFF and four bytes.
        while (name[i] == '0' && i + 1 < name.size() &&
               isDigit(static_cast<unsigned char>(name[i + 1])))
            ++i;
        std::size_t end = i;
        while (end < name.size() && isDigit(static_cast<unsigned char>(name[end]))) ++end;
        const std::size_t length = end - i;
        key += '0';
        if (length < 0xFF) {
            key += static_cast<char>(length);
        } else {
            key += static_cast<char>(0xFF);
            for (int shift = 24; shift >= 0; shift -= 8)
                key += static_cast<char>((length >> shift) & 0xFF);
        }
        key.append(name.substr(i, length));
        i = end;
    }
}

bool naturalLess(std::string_view a, std::string_view b)
{
    const int natural = naturalCompare(a, b);
    if (natural != 0) return natural < 0;
    return a < b;
}

}  // namespace umbravue::browse
