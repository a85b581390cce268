#pragma once
// Fitting a photo into a viewing area: proportions kept, the photo as large as the area
// allows, centred on the free axis.
namespace umbravue::browse {

// x rounded to the nearest integer, halves to the even neighbour (709.5 → 710, 706.5 → 706);
// values beyond the int range are clamped, NaN gives 0.
int roundHalfEven(double x);

// The two viewers centre differently: the main window halves the integer leftover, the plain
// viewer rounds the exact leftover first and then halves it. They differ by one pixel at times.
enum class Centring {
    MainWindow,   // left = (VW − W) div 2
    PlainViewer,  // left = nearest(VW − VH × A) div 2
};

struct Fit {
    int width = 0, height = 0, left = 0, top = 0;
    friend bool operator==(const Fit&, const Fit&) = default;
};

// Fits a photo of aspect A = width ÷ height into a VW × VH view. Used for refits on resize
// with the stored aspect; an aspect of 0.0 (nothing shown yet) gives width 0.
Fit fitByAspect(int viewWidth, int viewHeight, double aspect, Centring centring);

// Fits a photo of the given pixel size; a photo without pixels gives an empty fit.
Fit fitPhoto(int viewWidth, int viewHeight, int photoWidth, int photoHeight, Centring centring);

// width ÷ height as the viewers store it; 0.0 for a photo without pixels.
double aspectOf(int photoWidth, int photoHeight);

}  // namespace umbravue::browse
