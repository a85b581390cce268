/*
 * Walks the chunks to the EXIF payload, reads the orientation number from its first TIFF directory
 * and maps that number to a Qt transformation. A stage that finds nothing usable hands on an empty
 * payload or 0, and 0 ends as TransformationNone, so callers need no error path.
 */
#include "imaging/WebpOrientation.h"

#include "base/Wipe.h"
#include "imaging/TiffIntegers.h"
#include "imaging/WebpChunks.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace umbravue::imaging {
namespace {

// An EXIF block larger than this is not a camera's: it is not read.
constexpr std::uint32_t MaxExifBytes = 1 << 20;

// The orientation tag (0x0112) of the first image directory, 1..8; 0 without one.
int orientationTag(QByteArrayView exif)
{
    // TIFF offsets count from the TIFF header, so the prefix has to go before any is used. The
    // length is explicit because the literal holds zero bytes.
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6))) exif = exif.sliced(6);
    const std::optional<TiffIntegers> tiff = TiffIntegers::ofHeader(exif);
    if (!tiff) return 0;
    const qsizetype directory = tiff->firstDirectory();
    if (!tiff->has(directory, 2)) return 0;
    const std::uint32_t entries = tiff->read(directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const qsizetype entry = directory + 2 + qsizetype(i) * 12;
        // The entry count comes from the file; this check ends the loop at the first entry past
        // the data. With the directory at 8, entry 2 starts at 8 + 2 + 24 = 34.
        if (!tiff->has(entry, 12)) return 0;
        if (tiff->read(entry, 2) != 0x0112) continue;
        const std::uint32_t value = tiff->read(entry + 8, 2);  // a SHORT, in the entry itself
        // Type 3 is SHORT. The first orientation entry decides: another type, or a value such as
        // 9, gives 0.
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
        // Flipping and then turning clockwise swaps rows with columns, the transpose that 5 stands
        // for.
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
    QByteArray payload;
    walkWebpChunks(device, start, [&](const WebpChunk& chunk) {
        if (!chunk.is("EXIF")) return true;
        // Checked before the resize, so a chunk's claimed size cannot demand a larger buffer.
        // Returning false ends the walk: no later EXIF chunk is tried.
        if (chunk.size > MaxExifBytes) return false;
        payload.resize(qsizetype(chunk.size));
        if (device.read(payload.data(), chunk.size) != qint64(chunk.size)) {
            // A short read may have left part of the block here; clear() alone would not erase it.
            base::wipe(payload.data(), std::size_t(payload.size()));
            payload.clear();
        }
        return false;
    });
    return payload;
}

}  // namespace

QImageIOHandler::Transformations webpOrientation(QIODevice& device, qint64 start)
{
    const qint64 was = device.pos();
    QByteArray exif = exifChunk(device, start);
    const int orientation = orientationTag(exif);
    // Only after the tag is read, since orientationTag works on a view of these bytes.
    base::wipe(exif.data(), std::size_t(exif.size()));
    device.seek(was);
    return transformationOf(orientation);
}

}  // namespace umbravue::imaging
