/*
 * Turns a view size and a photo's proportions into a placed rectangle. One side fills the view,
 * the other follows from the aspect, and half the leftover becomes the offset.
 */
#include "browse/Fit.h"

#include <climits>
#include <cmath>

namespace umbravue::browse {

int roundHalfEven(double x)
{
    if (std::isnan(x)) return 0;
    // Clamped before the casts below, because converting an out-of-range double to int is
    // undefined.
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    // A half is exact in binary, and so is its half: round(x / 2) then lands on the even side.
    if (std::fabs(x - std::trunc(x)) == 0.5) return static_cast<int>(2.0 * std::round(x / 2.0));
    return static_cast<int>(std::round(x));
}

double aspectOf(int photoWidth, int photoHeight)
{
    if (photoWidth <= 0 || photoHeight <= 0) return 0.0;
    return static_cast<double>(photoWidth) / static_cast<double>(photoHeight);
}

Fit fitByAspect(int viewWidth, int viewHeight, double aspect, Centring centring)
{
    const double vw = viewWidth, vh = viewHeight;
    const double viewAspect = vw / vh;
    Fit fit;
    // A zero aspect must take this branch: the other one divides by it.
    if (viewAspect >= aspect || aspect <= 0.0) {
        fit.height = viewHeight;
        fit.width = roundHalfEven(vh * aspect);
        // View 1001 × 473, aspect 1.5: the exact width 709.5 becomes 710. MainWindow gives 291 / 2
        // = 145; PlainViewer rounds 291.5 to 292 and gives 146.
        fit.left = centring == Centring::MainWindow ? (viewWidth - fit.width) / 2
                                                    : roundHalfEven(vw - vh * aspect) / 2;
    } else {
        fit.width = viewWidth;
        fit.height = roundHalfEven(vw / aspect);
        fit.top = centring == Centring::MainWindow ? (viewHeight - fit.height) / 2
                                                   : roundHalfEven(vh - vw / aspect) / 2;
    }
    return fit;
}

Fit fitPhoto(int viewWidth, int viewHeight, int photoWidth, int photoHeight, Centring centring)
{
    const double aspect = aspectOf(photoWidth, photoHeight);
    // Without this return, fitByAspect would give zero width but the full view height.
    if (aspect == 0.0) return {};
    return fitByAspect(viewWidth, viewHeight, aspect, centring);
}

}  // namespace umbravue::browse
