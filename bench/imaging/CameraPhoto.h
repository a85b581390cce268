#pragma once
// A large camera-like JPEG made in memory, for the benchmarks that decode photos.
#include <QByteArray>

namespace umbravue::bench {

// 6000 x 4000 (24 megapixels) with smooth gradients, soft shapes and sensor-like noise, so the
// JPEG has the size and entropy of a real photo (several megabytes at quality 90). Each
// variant has other shapes and other noise.
QByteArray makeCameraJpeg(int variant = 0);

}  // namespace umbravue::bench
