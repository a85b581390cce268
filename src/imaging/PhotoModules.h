#pragma once
// Today's photo formats (HEIF and AVIF, JPEG XL, camera RAW) are read by libraries made for
// them, linked into modules of their own that are loaded when the first such photo comes
// (base/LazyModule.h), so start-up never pays for them. The program tells them apart by their
// first bytes; the module decodes.
#include "imaging/PhotoDecoder.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

namespace umbravue::imaging {

enum class ModuleFormat { None, Heif, JpegXl, CameraRaw };

// How many leading bytes sniffModuleFormat looks at: enough for the first directory of a
// camera's TIFF-structured raw file, which follows the header.
inline constexpr int ModuleSniffBytes = 4096;

// Up to `length` bytes of the photo from `at` on (counted from its start); fewer at its end.
using ReadAt = std::function<QByteArray(qint64 at, qint64 length)>;
// Over bytes in memory, and over a device that can seek (from its current position, to
// which it returns); none for a sequential device.
ReadAt readAtIn(QByteArrayView bytes);
ReadAt readAtIn(QIODevice& device);

// The format a photo's first bytes announce, when a module reads it. A TIFF whose first
// directory lies past the head has it fetched through readAt, when given.
ModuleFormat sniffModuleFormat(QByteArrayView head, const ReadAt& readAt = {});

// What a decoding module gives the program.
struct PhotoModuleDecoder {
    // Decodes from the device's current position, as decodePhotoDevice does: upright, at full
    // size or fitted into box, refusing more than maxPixels before allocating them. Whatever
    // it reads into buffers of its own is wiped afterwards.
    DecodedPhoto (*decode)(QIODevice& device, QSize box, std::int64_t maxPixels);
};
inline constexpr char HeifModuleEntry[] = "umbravueHeifDecoder";
inline constexpr char JpegXlModuleEntry[] = "umbravueJpegXlDecoder";
inline constexpr char CameraRawModuleEntry[] = "umbravueCameraRawDecoder";

// Decodes a photo of a module's format from the device's current position; a module that
// cannot be loaded gives a failure that names the missing library.
DecodedPhoto decodeWithModule(ModuleFormat format, QIODevice& device, QSize box);

}  // namespace umbravue::imaging
