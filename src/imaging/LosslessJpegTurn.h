#pragma once
// Turns and mirrors of a JPEG made on its compressed data: the DCT blocks are moved, not
// decoded and encoded again, so turning right and back left gives the same picture. Only
// photos whose mirrored sides are whole MCUs qualify.
#include "imaging/PlaneSymmetry.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace umbravue::imaging {

// The JPEG transformed by the symmetry, with no metadata kept; nothing when its size does not
// allow an exact transform or the data is not a JPEG libjpeg can read without a warning.
std::optional<QByteArray> transformJpegLosslessly(QByteArrayView jpeg, PlaneSymmetry symmetry);

}  // namespace umbravue::imaging
