#pragma once
// The orientation a WebP photo's EXIF block records. Qt's WebP reader decodes the pixels as
// stored and leaves that block alone, so the decoder turns them upright itself.
#include <QIODevice>
#include <QImageIOHandler>

namespace umbravue::imaging {

// Looks for the EXIF chunk of the WebP photo that starts at `start` on the random-access
// device, and gives its orientation as Qt's readers give it for JPEG photos (mirror first,
// then a quarter turn clockwise); none without one, or when anything is out of order. Leaves
// the device where it was, and wipes what it read.
QImageIOHandler::Transformations webpOrientation(QIODevice& device, qint64 start);

}  // namespace umbravue::imaging
