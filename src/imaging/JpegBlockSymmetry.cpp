#include "imaging/JpegBlockSymmetry.h"

#include <cstdlib>

namespace umbravue::imaging {

std::optional<JpegBlockSymmetry> jpegBlockSymmetryOf(PlaneSymmetry s)
{
    const bool straight = s.xy == 0 && s.yx == 0 && std::abs(s.xx) == 1 && std::abs(s.yy) == 1;
    const bool transposed = s.xx == 0 && s.yy == 0 && std::abs(s.xy) == 1 && std::abs(s.yx) == 1;
    if (!straight && !transposed) return std::nullopt;

    JpegBlockSymmetry blocks;
    blocks.transposes = transposed;
    // The turned x runs against the source axis it comes from: x' = -x, or x' = -y.
    blocks.mirrorsColumns = (transposed ? s.xy : s.xx) < 0;
    blocks.mirrorsRows = (transposed ? s.yx : s.yy) < 0;
    // Mirroring a block's samples negates its coefficients of odd frequency along that axis.
    for (unsigned vertical = 0; vertical < 8; ++vertical)
        for (unsigned horizontal = 0; horizontal < 8; ++horizontal) {
            const unsigned k = vertical * 8 + horizontal;
            blocks.from[k] = std::uint8_t(transposed ? horizontal * 8 + vertical : k);
            const bool negated = (blocks.mirrorsColumns && horizontal % 2 == 1) !=
                                 (blocks.mirrorsRows && vertical % 2 == 1);
            blocks.sign[k] = negated ? -1 : 1;
        }
    return blocks;
}

}  // namespace umbravue::imaging
