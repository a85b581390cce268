#include "imaging/PhotoModules.h"

#include "imaging/LazyModules.h"

#include <QByteArray>

#include <algorithm>
#include <array>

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

bool isCameraRaw(QByteArrayView head)
{
    // Canon's CR3 is an ISO base media file of its own brand.
    return hasBrand(isoBrands(head), "crx ");
}

}  // namespace

ModuleFormat sniffModuleFormat(QByteArrayView head)
{
    // Camera RAW first: a CR3 is an ISO base media file too.
    if (isCameraRaw(head)) return ModuleFormat::CameraRaw;
    if (isHeif(head)) return ModuleFormat::Heif;
    if (isJpegXl(head)) return ModuleFormat::JpegXl;
    return ModuleFormat::None;
}

}  // namespace umbravue::imaging

namespace umbravue::imaging {

DecodedPhoto decodeWithModule(ModuleFormat format, QIODevice& device, QSize box)
{
    QString error = QStringLiteral("Формат изображения не распознан");
    const PhotoModuleDecoder* decoder = nullptr;
    switch (format) {
    case ModuleFormat::JpegXl:
        decoder = jpegXlDecoder(&error);
        break;
    case ModuleFormat::None:
    case ModuleFormat::Heif:
    case ModuleFormat::CameraRaw:
        break;
    }
    if (decoder) return decoder->decode(device, box, MaxPhotoPixels);
    DecodedPhoto photo;
    photo.fullSize = QSize(0, 0);
    photo.error = error;
    return photo;
}

}  // namespace umbravue::imaging
