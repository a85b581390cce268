#pragma once
// The eight symmetries of a rectangle: the ways a picture can be turned and mirrored.

namespace umbravue::imaging {

// A picture orientation change, as the matrix that maps centred pixel coordinates (x right,
// y down) to their new place.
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

}  // namespace umbravue::imaging
