#pragma once
// libjpeg decodes a cut-off JPEG "successfully", filling the missing part with grey. A photo
// that lost its end is a damaged photo, so the marker structure is walked first.
#include <QByteArrayView>

class QIODevice;

namespace umbravue::imaging {

// True when the bytes run from the start-of-image marker through every segment and scan to
// an end-of-image marker. Bytes after the end marker are allowed.
bool jpegReachesItsEnd(QByteArrayView bytes);
// The same for a random-access device; its position is kept.
bool jpegReachesItsEnd(QIODevice& device);

}  // namespace umbravue::imaging
