#include "browse/VideoRecognition.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/InputFile.h"

#include <algorithm>
#include <optional>
#include <string>

namespace umbravue::browse {

namespace {

// Brands that mark an ISO media file as a still photo (HEIF, AVIF, camera RAW): such a file
// stays a photo whatever else it claims to be compatible with.
constexpr std::array<std::string_view, 19> PhotoBrands{
    "mif1", "mif2", "msf1", "miaf", "heic", "heix", "heim", "heis", "hevc", "hevx",
    "hevm", "hevs", "avif", "avis", "avci", "avcs", "jpeg", "jpgs", "crx "};

// Brands of movies: the ISO base, MP4, QuickTime, 3GPP and the common camera variants.
constexpr std::array<std::string_view, 34> VideoBrands{
    "isom", "iso2", "iso3", "iso4", "iso5", "iso6", "iso7", "iso8", "iso9", "mp41", "mp42", "mp71",
    "avc1", "M4V ", "M4VH", "M4VP", "qt  ", "3gp4", "3gp5", "3gp6", "3gp7", "3gp8", "3gp9", "3gg6",
    "3gr6", "3gs6", "3ge6", "3ge7", "3g2a", "3g2b", "3g2c", "mmp4", "MSNV", "XAVC"};

// The box types a QuickTime movie written before file type boxes existed may begin with.
constexpr std::array<std::string_view, 6> OldQuickTimeFirstBoxes{"moov", "mdat", "free",
                                                                 "skip", "wide", "pnot"};

template <std::size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

std::string_view fourCharacters(std::span<const std::uint8_t> head, std::size_t at)
{
    return {reinterpret_cast<const char*>(head.data()) + at, 4};
}

std::uint32_t bigEndian32(std::span<const std::uint8_t> head, std::size_t at)
{
    return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
           (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
}

VideoContainer isoMediaContainer(std::span<const std::uint8_t> head)
{
    if (head.size() < 8) {
        return VideoContainer::None;
    }
    const std::uint32_t boxSize = bigEndian32(head, 0);
    const std::string_view boxType = fourCharacters(head, 4);
    // 0 runs to the end of the file, 1 has its size in the next eight bytes.
    const bool sizeFits = boxSize == 0 || boxSize == 1 || boxSize >= 8;
    if (!sizeFits) {
        return VideoContainer::None;
    }
    if (boxType != "ftyp") {
        return isOneOf(boxType, OldQuickTimeFirstBoxes) ? VideoContainer::IsoMedia
                                                        : VideoContainer::None;
    }
    if (boxSize < 16 || head.size() < 12) {
        return VideoContainer::None;
    }
    // The major brand at 8, a minor version at 12, then compatible brands to the box's end;
    // a cut file shows as many of them as it still holds.
    const std::size_t end = std::min<std::size_t>(boxSize, head.size());
    bool videoBrand = false;
    for (std::size_t at = 8; at + 4 <= end; at += 4) {
        if (at == 12) {
            continue;
        }
        const std::string_view brand = fourCharacters(head, at);
        if (isOneOf(brand, PhotoBrands)) {
            return VideoContainer::None;
        }
        videoBrand = videoBrand || isOneOf(brand, VideoBrands);
    }
    return videoBrand ? VideoContainer::IsoMedia : VideoContainer::None;
}

// An EBML variable-length number: the count of leading zero bits of its first byte says how
// many bytes follow. Identifiers keep their length marker, sizes lose it.
struct EbmlNumber {
    std::uint64_t value;
    std::size_t length;
    bool unknown;  // a size of all ones: "as long as the parent"
};

std::optional<EbmlNumber> readEbmlNumber(std::span<const std::uint8_t> head, std::size_t at,
                                         std::size_t maxLength, bool keepMarker)
{
    if (at >= head.size() || head[at] == 0) {
        return std::nullopt;
    }
    std::size_t length = 1;
    while ((head[at] & (0x80U >> (length - 1))) == 0) {
        ++length;
    }
    if (length > maxLength || at + length > head.size()) {
        return std::nullopt;
    }
    const std::uint8_t marker = 0x80U >> (length - 1);
    std::uint64_t value = keepMarker ? head[at] : (head[at] & (marker - 1U));
    bool allOnes = (head[at] & (marker - 1U)) == marker - 1U;
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 8) | head[at + i];
        allOnes = allOnes && head[at + i] == 0xFF;
    }
    return EbmlNumber{value, length, !keepMarker && allOnes};
}

VideoContainer ebmlContainer(std::span<const std::uint8_t> head)
{
    constexpr std::uint64_t EbmlHeaderId = 0x1A45DFA3;
    constexpr std::uint64_t DocTypeId = 0x4282;
    const auto headerId = readEbmlNumber(head, 0, 4, true);
    if (!headerId || headerId->value != EbmlHeaderId) {
        return VideoContainer::None;
    }
    const auto headerSize = readEbmlNumber(head, headerId->length, 8, false);
    if (!headerSize) {
        return VideoContainer::None;
    }
    const std::size_t start = headerId->length + headerSize->length;
    const std::size_t end = headerSize->unknown
                                ? head.size()
                                : std::min<std::uint64_t>(start + headerSize->value, head.size());
    for (std::size_t at = start; at < end;) {
        const auto id = readEbmlNumber(head, at, 4, true);
        if (!id) {
            break;
        }
        const auto size = readEbmlNumber(head, at + id->length, 8, false);
        if (!size || size->unknown) {
            break;
        }
        const std::size_t dataAt = at + id->length + size->length;
        if (size->value > end - std::min(dataAt, end)) {
            break;
        }
        if (id->value == DocTypeId) {
            std::string docType(reinterpret_cast<const char*>(head.data()) + dataAt,
                                static_cast<std::size_t>(size->value));
            docType.erase(docType.find_last_not_of('\0') + 1);
            if (docType == "matroska") {
                return VideoContainer::Matroska;
            }
            return docType == "webm" ? VideoContainer::WebM : VideoContainer::None;
        }
        at = dataAt + static_cast<std::size_t>(size->value);
    }
    return VideoContainer::None;
}

VideoContainer riffContainer(std::span<const std::uint8_t> head)
{
    if (head.size() < 12 || fourCharacters(head, 0) != "RIFF" ||
        fourCharacters(head, 8) != "AVI ") {
        return VideoContainer::None;
    }
    return VideoContainer::Avi;
}

}  // namespace

bool isVideoExtension(std::string_view extension)
{
    return isOneOf(std::string_view{base::asciiLower(extension)}, VideoExtensions);
}

bool isVideoFileName(std::string_view fileName)
{
    return isVideoExtension(base::extensionOf(fileName));
}

VideoContainer videoContainerOf(std::span<const std::uint8_t> head)
{
    head = head.first(std::min(head.size(), VideoHeadBytes));
    if (const VideoContainer ebml = ebmlContainer(head); ebml != VideoContainer::None) {
        return ebml;
    }
    if (const VideoContainer riff = riffContainer(head); riff != VideoContainer::None) {
        return riff;
    }
    return isoMediaContainer(head);
}

VideoContainer videoContainerOfFile(const std::filesystem::path& path)
{
    try {
        base::InputFile file(path);
        if (!file.isRegular()) {
            return VideoContainer::None;
        }
        std::array<std::uint8_t, VideoHeadBytes> head{};
        const std::size_t got = file.readAt(head.data(), head.size(), 0);
        return videoContainerOf(std::span{head}.first(got));
    } catch (const base::FileError&) {
        return VideoContainer::None;
    }
}

bool isVideoFile(const std::filesystem::path& path)
{
    return isVideoFileName(path.filename().string()) &&
           videoContainerOfFile(path) != VideoContainer::None;
}

}  // namespace umbravue::browse
