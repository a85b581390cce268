#pragma once
// Decodes a JPEG into a smaller picture line by line: libjpeg works at the smallest of its
// scales (eighths) that still covers the target, and every line goes straight into an
// AreaShrinker. So no picture larger than the target is ever held, however large the photo.
// At a target libjpeg reaches by itself (full size, or an exact eighth) its lines are written
// straight into the picture.
// A stream that ends before its end-of-image marker is refused, not filled with grey.
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace umbravue::imaging {

struct ShrunkJpeg {
    QImage image;         // exactly the target size, Format_RGB32; null on failure
    bool cutOff = false;  // failed because the stream ended before the end-of-image marker
    QString reason;       // libjpeg's reason for any other failure
};

// Reads the JPEG from the device's current position. `target` is in the orientation the
// photo is stored in and at most its stored size.
ShrunkJpeg decodeJpegShrunk(QIODevice& device, QSize target);

}  // namespace umbravue::imaging
