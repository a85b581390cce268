#include "imaging/WebpOrientation.h"

#include "base/Wipe.h"
#include "imaging/TiffIntegers.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace umbravue::imaging {
namespace {

// An EXIF block larger than this is not a camera's: it is not read.
constexpr std::uint32_t MaxExifBytes = 1 << 20;

// The file's chunks begin after "RIFF", the file's size and "WEBP".
constexpr qint64 FirstChunk = 12;

std::uint32_t littleEndian32(const char* bytes)
{
    const auto b = [&](int i) { return std::uint32_t(std::uint8_t(bytes[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

// The orientation tag (0x0112) of the first image directory, 1..8; 0 without one.
int orientationTag(QByteArrayView exif)
{
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6))) exif = exif.sliced(6);
    const std::optional<TiffIntegers> tiff = TiffIntegers::ofHeader(exif);
    if (!tiff) return 0;
    const qsizetype directory = tiff->firstDirectory();
    if (!tiff->has(directory, 2)) return 0;
    const std::uint32_t entries = tiff->read(directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const qsizetype entry = directory + 2 + qsizetype(i) * 12;
        if (!tiff->has(entry, 12)) return 0;
        if (tiff->read(entry, 2) != 0x0112) continue;
        const std::uint32_t value = tiff->read(entry + 8, 2);  // a SHORT, in the entry itself
        return tiff->read(entry + 2, 2) == 3 && value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

QImageIOHandler::Transformations transformationOf(int orientation)
{
    using T = QImageIOHandler::Transformation;
    switch (orientation) {
    case 2:
        return T::TransformationMirror;
    case 3:
        return T::TransformationRotate180;
    case 4:
        return T::TransformationFlip;
    case 5:
        return T::TransformationFlipAndRotate90;
    case 6:
        return T::TransformationRotate90;
    case 7:
        return T::TransformationMirrorAndRotate90;
    case 8:
        return T::TransformationRotate270;
    default:
        return T::TransformationNone;
    }
}

// The EXIF chunk's payload, walking the chunks from the first; empty without one.
QByteArray exifChunk(QIODevice& device, qint64 start)
{
    char header[8];
    const qint64 end = device.size();
    for (qint64 at = start + FirstChunk;
         at + 8 <= end && device.seek(at) && device.read(header, 8) == 8;) {
        const std::uint32_t size = littleEndian32(header + 4);
        if (QByteArrayView(header, 4) == QByteArrayView("EXIF")) {
            if (size > MaxExifBytes) return {};
            QByteArray payload(qsizetype(size), '\0');
            if (device.read(payload.data(), size) != qint64(size)) {
                base::wipe(payload.data(), std::size_t(payload.size()));
                return {};
            }
            return payload;
        }
        at += 8 + qint64(size) + (size & 1);  // chunks are padded to an even size
    }
    return {};
}

}  // namespace

QImageIOHandler::Transformations webpOrientation(QIODevice& device, qint64 start)
{
    const qint64 was = device.pos();
    QByteArray exif = exifChunk(device, start);
    const int orientation = orientationTag(exif);
    base::wipe(exif.data(), std::size_t(exif.size()));
    device.seek(was);
    return transformationOf(orientation);
}

}  // namespace umbravue::imaging
