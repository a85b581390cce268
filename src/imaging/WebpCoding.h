#pragma once
// How a WebP file codes its picture, told by its chunks, never by its name: a lossless
// picture ("VP8L") can be decoded and coded again without losing a pixel, a lossy one
// ("VP8 ", with or without an "ALPH" chunk for its transparency) cannot, and of an animated
// one only the first frame would survive.
#include <QIODevice>

namespace umbravue::imaging {

enum class WebpCoding {
    NotWebp,   // no WebP container, or one without a picture's chunk
    Lossy,     // one picture, lossy
    Lossless,  // one picture, lossless
    Animated,  // frames
};

// Reads the container of the file on the random-access device from its start; leaves the
// device where it was.
WebpCoding webpCoding(QIODevice& device);

}  // namespace umbravue::imaging
