#pragma once
// Quarter turns of a JPEG on its compressed data (libjpeg-turbo's transform): the DCT blocks
// are moved, not decoded and encoded again, so turning right and back left gives the same
// picture. Only photos whose sides are whole MCU blocks in the turned direction qualify.
#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace umbravue::imaging {

// A picture orientation change: one of the eight symmetries of a rectangle, as the matrix
// that maps centred pixel coordinates (x right, y down) to their new place.
struct PlaneSymmetry {
    int xx = 1, xy = 0, yx = 0, yy = 1;  // x' = xx·x + xy·y, y' = yx·x + yy·y
    friend bool operator==(const PlaneSymmetry&, const PlaneSymmetry&) = default;
};

// first, then second.
PlaneSymmetry thenApply(PlaneSymmetry first, PlaneSymmetry second);

inline constexpr PlaneSymmetry QuarterTurnRight{0, -1, 1, 0};
inline constexpr PlaneSymmetry QuarterTurnLeft{0, 1, -1, 0};
inline constexpr PlaneSymmetry MirrorLeftRight{-1, 0, 0, 1};
inline constexpr PlaneSymmetry MirrorTopBottom{1, 0, 0, -1};

// The JPEG transformed by the symmetry, with no metadata kept; nothing when its size does not
// allow an exact transform or the data is not a JPEG libjpeg-turbo can transform.
std::optional<QByteArray> transformJpegLosslessly(QByteArrayView jpeg, PlaneSymmetry symmetry);

}  // namespace umbravue::imaging
