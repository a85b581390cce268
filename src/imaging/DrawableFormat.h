#pragma once
// The pixel formats every picture of the program is held in once decoded. Decoders hand out
// what the file stores (one bit a pixel, palettes, grey levels, packed 24-bit lines), and
// Qt's smooth scaling keeps some of those as they are: a red two-colour palette shrunk
// smoothly comes out dithered black and white. Drawing, shrinking and encoding therefore
// see only 32-bit pixels, or 64-bit ones where the photo has 16 bits a channel.
#include <QImage>

namespace umbravue::imaging {

// The picture in a drawable format: unchanged when it is one already; with transparency in
// Format_ARGB32, without in Format_RGB32, 16-bit grey in Format_RGBX64. Palette indices
// past the colour table come out opaque black. Every byte of the result is written.
QImage inDrawableFormat(QImage picture);

}  // namespace umbravue::imaging
