#pragma once
// The JPEG XL module: libjxl's decoder, fed from the device a piece at a time. It is loaded by
// decodeWithModule() when the first JPEG XL photo comes, so the program does not load libjxl
// at start.
#include "imaging/PhotoDecoder.h"

#include <QIODevice>
#include <QSize>

#include <cstdint>

namespace umbravue::imaging {

// Inside the module: the first frame of the JPEG XL photo from the device's current position,
// upright (libjxl applies the stored orientation), with its transparency, at full size or
// fitted into box. A photo of more than maxPixels is refused from its header alone.
DecodedPhoto decodeJpegXl(QIODevice& device, QSize box, std::int64_t maxPixels);

}  // namespace umbravue::imaging
