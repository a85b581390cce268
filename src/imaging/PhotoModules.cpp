#include "imaging/PhotoModules.h"
#include "imaging/DecodeFailures.h"

#include "base/Wipe.h"

#include "imaging/CameraRawModule.h"
#include "imaging/DrawableFormat.h"
#include "imaging/LazyModules.h"
#include "imaging/TiffIntegers.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <optional>

namespace umbravue::imaging {
namespace {

bool startsWith(QByteArrayView head, QByteArrayView magic)
{
    return head.size() >= magic.size() && head.first(magic.size()) == magic;
}

// An ISO base media file begins with its "ftyp" box: size, "ftyp", the major brand, a minor
// version, then the compatible brands up to the box's end.
QByteArrayView isoBrands(QByteArrayView head)
{
    if (head.size() < 16 || head.sliced(4, 4) != QByteArrayView("ftyp")) return {};
    const auto byte = [&](int i) { return std::uint32_t(std::uint8_t(head[i])); };
    const std::uint32_t boxSize = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (boxSize < 16) return {};
    const qsizetype end = std::min<qsizetype>(head.size(), boxSize);
    return head.sliced(8, end - 8);
}

bool hasBrand(QByteArrayView brands, QByteArrayView brand)
{
    // The major brand, then (after the minor version) the compatible ones, four bytes each.
    if (brands.size() >= 4 && brands.first(4) == brand) return true;
    for (qsizetype at = 8; at + 4 <= brands.size(); at += 4)
        if (brands.sliced(at, 4) == brand) return true;
    return false;
}

bool isHeif(QByteArrayView head)
{
    static constexpr std::array<const char*, 10> Brands = {"heic", "heix", "hevc", "hevx", "heim",
                                                           "heis", "mif1", "msf1", "avif", "avis"};
    const QByteArrayView brands = isoBrands(head);
    return std::any_of(Brands.begin(), Brands.end(),
                       [&](const char* brand) { return hasBrand(brands, brand); });
}

bool isJpegXl(QByteArrayView head)
{
    return startsWith(head, "\xFF\x0A") ||
           startsWith(head, QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12));
}

// The first directory's tags that tell a camera's raw file from an ordinary TIFF.
enum : std::uint16_t {
    TagMake = 0x010F,
    TagPhotometric = 0x0106,
    TagSubIfds = 0x014A,
    TagCfaPattern = 0x828E,
    TagDngVersion = 0xC612,
};
inline constexpr std::uint32_t PhotometricCfa = 32803;

// The most entries of a first directory that are looked at where it lies past the head.
inline constexpr qsizetype MaxDirectoryEntries = 256;

// A TIFF is a camera's raw file when its first directory carries DNGVersion, describes a
// colour filter array (CFA photometric or CFAPattern), or names a camera maker and points to
// sub-directories (where NEF, ARW, PEF and their kin keep the sensor data). Scanners and
// editors write Make without SubIFDs, and none of them CFA data, so their TIFFs go on to
// Qt's reader. Only the directory's entries within `tiff` are looked at.
bool directoryMarksRaw(const TiffIntegers& tiff, std::uint32_t ifd)
{
    if (ifd < 8 || !tiff.has(ifd, 2)) return false;
    const std::uint32_t entries = tiff.read(ifd, 2);
    bool make = false, subIfds = false;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const qsizetype at = qsizetype(ifd) + 2 + qsizetype(i) * 12;
        if (!tiff.has(at, 12)) break;
        const std::uint32_t tag = tiff.read(at, 2);
        const std::uint32_t type = tiff.read(at + 2, 2);
        if (tag == TagDngVersion || tag == TagCfaPattern) return true;
        if (tag == TagPhotometric && type == 3 && tiff.read(at + 8, 2) == PhotometricCfa)
            return true;
        make = make || tag == TagMake;
        subIfds = subIfds || tag == TagSubIfds;
    }
    return make && subIfds;
}

// Cameras put the first directory right after the header; a file laid down with its sensor
// data first (a DNG whose first directory holds the sensor data, written by a converter)
// has it further on, where `readAt` fetches it from.
bool isRawTiff(QByteArrayView head, const ReadAt& readAt)
{
    const std::optional<TiffIntegers> tiff = TiffIntegers::ofHeader(head);
    if (!tiff) return false;
    const std::uint32_t ifd = tiff->firstDirectory();
    if (tiff->has(ifd, 2) || !readAt || ifd < 8) return directoryMarksRaw(*tiff, ifd);
    // The header, then the directory as if it followed it.
    QByteArray moved = head.first(8).toByteArray();
    moved.append(readAt(ifd, 2 + MaxDirectoryEntries * 12));
    const std::optional<TiffIntegers> movedTiff = TiffIntegers::ofHeader(moved);
    const bool raw = movedTiff && directoryMarksRaw(*movedTiff, 8);
    base::wipe(moved.data(), std::size_t(moved.size()));
    return raw;
}

bool isCameraRaw(QByteArrayView head, const ReadAt& readAt)
{
    // Canon's CR3 is an ISO base media file of its own brand.
    if (hasBrand(isoBrands(head), "crx ")) return true;
    // Fujifilm's RAF, Olympus's ORF and Panasonic's RW2 have magic numbers of their own.
    for (const QByteArrayView magic :
         {QByteArrayView("FUJIFILMCCD-RAW"), QByteArrayView("IIRO"), QByteArrayView("IIRS"),
          QByteArrayView("MMOR"), QByteArrayView("IIU\0", 4)})
        if (startsWith(head, magic)) return true;
    // Canon's CR2 is a TIFF marked "CR" right after the header.
    if (startsWith(head, QByteArrayView("II*\0", 4)) && head.size() >= 10 &&
        head.sliced(8, 2) == QByteArrayView("CR"))
        return true;
    return isRawTiff(head, readAt);
}

}  // namespace

ModuleFormat sniffModuleFormat(QByteArrayView head, const ReadAt& readAt)
{
    // Camera RAW first: a CR3 is an ISO base media file too. A whole photo in memory is judged
    // by the same head as one read from a device, so both take it the same way.
    if (isCameraRaw(head.first(std::min<qsizetype>(head.size(), ModuleSniffBytes)), readAt))
        return ModuleFormat::CameraRaw;
    if (isHeif(head)) return ModuleFormat::Heif;
    if (isJpegXl(head)) return ModuleFormat::JpegXl;
    return ModuleFormat::None;
}

ReadAt readAtIn(QByteArrayView bytes)
{
    return [bytes](qint64 at, qint64 length) {
        if (at < 0 || at >= bytes.size()) return QByteArray();
        return bytes.sliced(at, std::min<qint64>(length, bytes.size() - at)).toByteArray();
    };
}

ReadAt readAtIn(QIODevice& device)
{
    if (device.isSequential()) return {};
    return [&device](qint64 at, qint64 length) {
        const qint64 start = device.pos();
        QByteArray bytes;
        if (at >= 0 && at < device.size() - start && device.seek(start + at)) {
            bytes.resize(std::min<qint64>(length, device.size() - start - at));
            bytes.resize(std::max<qint64>(device.read(bytes.data(), bytes.size()), 0));
        }
        device.seek(start);
        return bytes;
    };
}

}  // namespace umbravue::imaging

namespace umbravue::imaging {

DecodedPhoto decodeWithModule(ModuleFormat format, QIODevice& device, QSize box)
{
    QString error = QStringLiteral("Формат изображения не распознан");
    const PhotoModuleDecoder* decoder = nullptr;
    switch (format) {
    case ModuleFormat::None:
        break;
    case ModuleFormat::Heif:
        decoder = heifDecoder(&error);
        break;
    case ModuleFormat::JpegXl:
        decoder = jpegXlDecoder(&error);
        break;
    case ModuleFormat::CameraRaw:
        if (const CameraRawModule* raw = cameraRawModule(&error)) {
            static constexpr ProgramImaging Program{&decodePhotoBytes, &fitWithin,
                                                    &inDrawableFormat};
            return raw->decode(device, box, MaxPhotoPixels, Program);
        }
        break;
    }
    if (decoder) return decoder->decode(device, box, MaxPhotoPixels);
    return decodeFailure(error);
}

}  // namespace umbravue::imaging
