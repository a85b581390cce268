#pragma once
// JPEG encoding of 32-bit pictures with libjpeg directly: libjpeg reads the program's
// 0xffRRGGBB pixels as they are (its extended colour spaces), so no line is converted or
// copied first. The stream holds the picture only: no metadata of any kind.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace umbravue::imaging {

// Whether the picture's pixels can be handed to libjpeg as they are (RGB32, ARGB32; the alpha
// byte is left out).
bool encodesDirectly(const QImage& image);

// quality 0..100 as Qt's writer takes it; false with the reason on failure.
bool encodeJpegDirectly(const QImage& image, int quality, QByteArray* out, QString* error);

}  // namespace umbravue::imaging
