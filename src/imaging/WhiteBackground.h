#pragma once
// Formats without transparency (JPEG, BMP, and GIF for what is not fully transparent) get
// transparent parts drawn over white, the page colour a user expects behind a picture,
// instead of the black that dropping the alpha channel leaves.
#include <QImage>
#include <QRgb>

namespace umbravue::imaging {

// The colour a pixel shows over white: opaque, each channel mixed by the pixel's alpha
// (not premultiplied), rounded.
inline QRgb overWhite(QRgb pixel)
{
    const int alpha = qAlpha(pixel);
    const auto mix = [alpha](int channel) {
        return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
    };
    return qRgb(mix(qRed(pixel)), mix(qGreen(pixel)), mix(qBlue(pixel)));
}

// The picture over white, Format_RGB32; a picture without an alpha channel is returned as it is.
QImage flattenedOntoWhite(const QImage& picture);

}  // namespace umbravue::imaging
