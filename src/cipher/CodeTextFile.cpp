/*
 * Converts code text between file bytes and UTF-16 units. Loading reads the bytes under a size
 * limit, picks a decoder by mark or by UTF-8 validity, and then passes the result through one
 * line-break normaliser, so the encoding does not affect how lines come out. Saving works in one
 * pass over the text and hands the finished bytes to a single write. The buffers that hold the
 * code use wiping containers.
 */
#include "cipher/CodeTextFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/SafeOutputFile.h"
#include "cipher/CipherFault.h"
#include "cipher/Windows1251.h"

#include <optional>

namespace umbravue::cipher {

namespace {

using Bytes = std::span<const std::uint8_t>;
// Stands for bytes that do not decode. isCountedCodeUnit accepts it, so a damaged spot still takes
// part in the key.
constexpr char16_t Replacement = 0xFFFD;

void appendCodePoint(SecretText& text, char32_t point)
{
    if (point < 0x10000) {
        text.push_back(static_cast<char16_t>(point));
    } else {
        // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give 0xD83D
        // and lower ten bits 0x200 give 0xDE00.
        point -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    }
}

// Decodes one UTF-8 sequence at bytes[i]; nullopt when it is not well formed (overlong
// forms, surrogates and values above U+10FFFF included). Advances i past it when valid.
std::optional<char32_t> nextUtf8(Bytes bytes, std::size_t& i)
{
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t extra;
    char32_t point;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        point = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        point = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        point = lead & 0x07;
        minimum = 0x10000;
    } else
        return std::nullopt;
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // data is refused before any read past it.
    if (i + extra >= bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const std::uint8_t next = bytes[i + k];
        if ((next & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C1 81 yields 0x41, below the 0x80 that two bytes must
    // reach.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return point;
}

bool isValidUtf8(Bytes bytes)
{
    for (std::size_t i = 0; i < bytes.size();)
        if (!nextUtf8(bytes, i)) return false;
    return true;
}

SecretText decodeUtf8(Bytes bytes)
{
    SecretText text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const auto point = nextUtf8(bytes, i)) {
            appendCodePoint(text, *point);
        } else {
            // Steps over one byte only, so a valid character right after a bad byte is still
            // decoded.
            text.push_back(Replacement);
            ++i;
        }
    }
    return text;
}

SecretText decodeUtf16(Bytes bytes, bool bigEndian)
{
    SecretText text;
    text.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned hi = bigEndian ? bytes[i] : bytes[i + 1];
        const unsigned lo = bigEndian ? bytes[i + 1] : bytes[i];
        text.push_back(static_cast<char16_t>((hi << 8) | lo));
    }
    // An odd last byte has no partner and the loop leaves it out; it becomes one replacement unit.
    if (bytes.size() % 2 != 0) text.push_back(Replacement);
    return text;
}

SecretText decodeWindows1251(Bytes bytes)
{
    SecretText text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) text.push_back(windows1251ToUtf16(byte));
    return text;
}

bool startsWith(Bytes bytes, std::initializer_list<std::uint8_t> mark)
{
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// Lines split at CR LF, CR or LF, joined by CR LF; a break at the very end ends the last
// line rather than starting an empty one. U+0000 units are dropped.
SecretText asWindowLines(const SecretText& decoded)
{
    SecretText lines;
    lines.reserve(decoded.size() + decoded.size() / 8);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char16_t unit = decoded[i];
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
            // A break is written only when something follows it: "a\n\n" becomes "a\r\n", and
            // "a\n" becomes "a".
            if (i + 1 < decoded.size()) {
                lines.push_back(u'\r');
                lines.push_back(u'\n');
            }
        } else if (unit != u'\0') {
            lines.push_back(unit);
        }
    }
    return lines;
}

base::SecretBytes readSmallFile(const std::filesystem::path& path)
{
    base::InputFile file(path);
    const std::uint64_t size = file.size();
    if (size > MaxCodeFileBytes) throw base::FileError(path, CipherFault::CodeFileTooLarge);
    base::SecretBytes bytes(static_cast<std::size_t>(size));
    // Keeps only the bytes really read, in case the file is shorter than when it was measured.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return bytes;
}

}  // namespace

SecretText decodeCodeText(std::span<const std::uint8_t> bytes)
{
    // The mark is cut off before decoding, since U+FEFF would otherwise count as a unit of the
    // code.
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) return asWindowLines(decodeUtf8(bytes.subspan(3)));
    if (startsWith(bytes, {0xFF, 0xFE})) return asWindowLines(decodeUtf16(bytes.subspan(2), false));
    if (startsWith(bytes, {0xFE, 0xFF})) return asWindowLines(decodeUtf16(bytes.subspan(2), true));
    if (isValidUtf8(bytes)) return asWindowLines(decodeUtf8(bytes));
    // Comes last because it maps byte by byte and has no validity test. The bytes CF F0 land here:
    // CF opens a two-byte sequence, but F0 cannot continue it.
    return asWindowLines(decodeWindows1251(bytes));
}

SecretText loadCodeTextFile(const std::filesystem::path& path)
{
    return decodeCodeText(readSmallFile(path));
}

void saveCodeTextFile(const std::filesystem::path& path, std::u16string_view text)
{
    base::SecretBytes bytes;
    bytes.reserve(2 * text.size() + 8);
    auto put = [&bytes](char16_t unit) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    // The low byte goes first, so the mark is stored as FF FE, which decodeCodeText recognises as
    // little endian.
    put(0xFEFF);
    bool lineOpen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            put(u'\r');
            put(u'\n');
            lineOpen = false;
        } else {
            put(unit);
            lineOpen = true;
        }
    }
    // Ends a last line that has no break of its own: "a" and "a\r\n" give the same file, and an
    // empty text gives the mark alone.
    if (lineOpen) {
        put(u'\r');
        put(u'\n');
    }
    base::writeWholeFile(path, bytes.data(), bytes.size(), base::ExistingTarget::Refuse,
                         base::FileAccess::OwnerOnly);
}

}  // namespace umbravue::cipher
