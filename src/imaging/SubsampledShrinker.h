#pragma once
// Shrinks a picture held as luma and half-resolution chroma planes (4:2:0, 8 bits) straight
// into a small RGB picture. The full-size picture is never turned into RGB: the colour
// conversion is affine, so averaging the planes first and converting the few target pixels
// gives what converting every pixel and averaging would, without the large RGB copy.
#include <QImage>
#include <QSize>

#include <cstdint>

namespace umbravue::imaging {

struct SubsampledPlanes {
    QSize size;  // of the luma plane; the chroma planes are half of it, rounded up
    const std::uint8_t* luma = nullptr;
    int lumaStride = 0;
    const std::uint8_t* blueChroma = nullptr;
    const std::uint8_t* redChroma = nullptr;
    int chromaStride = 0;
};

// The planes, in ITU-R BT.601's colour matrix and the full 0..255 range, shrunk to `to` (at
// most their size, not empty) as Format_RGB32, each target pixel the average of the area it
// covers. Where the target is at most half the picture on both sides, luma is first averaged
// over the 2 x 2 block each chroma sample covers.
QImage shrinkSubsampled(const SubsampledPlanes& planes, QSize to);

}  // namespace umbravue::imaging
