#pragma once
// Smooth scaling of a decoded picture to an exact size, the one way every viewer, sheet, decoder
// and tool scales. Qt 6.4 premultiplies the alpha of a 64-bit picture by itself, and its smooth
// shrinking goes through that (half-covered areas come out nearly clear, colours wrong): such a
// picture is premultiplied here and shrunk by area averaging instead.
#include <QImage>
#include <QSize>

namespace umbravue::imaging {

// The picture at exactly `size` (sides not empty), in the picture's own format.
QImage smoothlyScaled(const QImage& picture, QSize size);

}  // namespace umbravue::imaging
