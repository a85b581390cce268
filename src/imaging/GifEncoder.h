#pragma once
// GIF writing through giflib: one frame with an 8-bit palette taken from the photo's own
// colours. A photo of at most 256 colours keeps them exactly; a richer one gets a median-cut
// palette and Floyd-Steinberg dithering. Mostly transparent pixels become the transparent
// colour.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace umbravue::imaging {

bool encodeGifToMemory(const QImage& image, QByteArray* out, QString* error);

}  // namespace umbravue::imaging
