#pragma once
// HEIF and AVIF photos (a phone's HEIC, AV1 stills and image sequences) decoded with libheif:
// the primary image, turned and mirrored as the file says, its transparency kept, deeper
// colour brought to 8 bits. For a small box the file's own thumbnail is decoded instead when
// it covers the box. Lives in the HEIF module (PhotoModules.h).
#include "imaging/PhotoDecoder.h"

#include <QIODevice>
#include <QSize>
#include <cstdint>

namespace umbravue::imaging {

DecodedPhoto decodeHeif(QIODevice& device, QSize box, std::int64_t maxPixels);

}  // namespace umbravue::imaging
