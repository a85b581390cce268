/*
 * Combines two orientation changes by multiplying their matrices as second · first; swapping the
 * arguments generally gives another result. A left-right mirror, then a quarter turn right, gives
 * {0, -1, -1, 0}; the reverse order gives {0, 1, 1, 0}.
 */
#include "imaging/PlaneSymmetry.h"

namespace umbravue::imaging {

PlaneSymmetry thenApply(PlaneSymmetry first, PlaneSymmetry second)
{
    return {
        second.xx * first.xx + second.xy * first.yx, second.xx * first.xy + second.xy * first.yy,
        second.yx * first.xx + second.yy * first.yx, second.yx * first.xy + second.yy * first.yy};
}

}  // namespace umbravue::imaging
