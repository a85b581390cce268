#pragma once
// A decoded photo made into its thumbnail: scaled smoothly to the size the sheet's fit gives
// its full size, at most 206 x 206.
#include "imaging/PhotoDecoder.h"

#include <QImage>
#include <QSize>

namespace umbravue::ui {

// The box a thumbnail is decoded into; JPEG photos shrink while they are decoded.
inline constexpr QSize ThumbnailDecodeBox(206, 206);

QImage fittedThumbnail(const imaging::DecodedPhoto& decoded);

}  // namespace umbravue::ui
