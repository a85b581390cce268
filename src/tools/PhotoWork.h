#pragma once
// What each tool does to one photo. Every photo is decoded upright (its EXIF orientation
// applied) and written without metadata: no camera, date or place leaves with it. Outputs
// appear whole or not at all and never replace a file; each file is on disk before its name
// appears, and the caller syncs the folder that received the names. These run on worker
// threads: they touch nothing but their own source and target.
#include "imaging/PhotoFormatTable.h"
#include "tools/FileResult.h"
#include "tools/ScaleRules.h"

#include <QImage>
#include <QSize>

#include <filesystem>

namespace umbravue::tools {

// Re-encodes as JPEG at quality 0..100.
FileResult compressPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                         int quality);

// Re-encodes with the encoder's defaults; the None encoder fails.
FileResult convertPhoto(const std::filesystem::path& source, const std::filesystem::path& target,
                        imaging::EncoderId encoder);

// Redraws the photo at exactly `size` (size mode).
FileResult scalePhotoToSize(const std::filesystem::path& source,
                            const std::filesystem::path& target, QSize size,
                            imaging::EncoderId encoder);

// Reduces the photo by factor, each side rounded; a photo that would come out below 10 or
// above 100000 pixels on a side is passed over.
FileResult scalePhotoByFactor(const std::filesystem::path& source,
                              const std::filesystem::path& target, double factor,
                              imaging::EncoderId encoder);

// Byte for byte, in pieces of 12288 bytes. A target that appeared meanwhile or a source
// gone meanwhile passes the photo over.
FileResult copyPhotoFile(const std::filesystem::path& source, const std::filesystem::path& target);
// Renames, or across file systems copies, syncs and removes the source only after the copy
// is complete.
FileResult movePhotoFile(const std::filesystem::path& source, const std::filesystem::path& target);

// A picture drawn at exactly `size`: shrunk by area averaging where both sides shrink,
// smoothly scaled otherwise.
QImage scaledExactly(const QImage& image, QSize size);

}  // namespace umbravue::tools
