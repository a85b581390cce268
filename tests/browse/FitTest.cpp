/*
 * Checks the arithmetic that places a photo inside a view. Rounding comes first because the fitted
 * sizes depend on it; the later tests compare whole Fit values, so a wrong width, height or offset
 * fails the same check. The two centring rules often agree, so some cases use sizes picked to pull
 * them apart by one pixel.
 */
#include "browse/Fit.h"

#include <gtest/gtest.h>

namespace umbravue::browse {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const struct {
        double x;
        int expected;
    } cases[] = {
        {709.5, 710},
        {706.5, 706},
        {51.5, 52},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {630.666, 631},
        {0.473, 0},
        {0.49999999999999994, 0},
        {2.5000001, 3},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.x), c.expected) << c.x;
}

struct FitCase {
    const char* what;
    int viewWidth, viewHeight, photoWidth, photoHeight;
    Centring centring;
    Fit expected;  // width, height, left, top
};

// A 3000 × 2000 photo in 758 × 473 gets the width 473 × 1.5 = 709.5, rounded to 710, and the left
// offset (758 − 710) / 2 = 24. A 4000 × 1000 photo is limited by the width: its height is 189.5,
// rounded to 190. The main window then puts it at (473 − 190) / 2 = 141, while the plain viewer
// rounds 283.5 to 284 and gets 142.
TEST(FitPhoto, KeepsProportionsAndCentresOnTheFreeAxis)
{
    const FitCase cases[] = {
        {"wide photo, main window", 758, 473, 4000, 3000, Centring::MainWindow, {631, 473, 63, 0}},
        {"half rounds up to even", 758, 473, 3000, 2000, Centring::MainWindow, {710, 473, 24, 0}},
        {"very tall photo", 758, 473, 1, 1000, Centring::MainWindow, {0, 473, 379, 0}},
        {"same proportions fill the height",
         800,
         400,
         1600,
         800,
         Centring::MainWindow,
         {800, 400, 0, 0}},
        {"same proportions, odd leftover", 7, 5, 7, 5, Centring::MainWindow, {7, 5, 0, 0}},
        {"panorama fills the width",
         758,
         473,
         4000,
         1000,
         Centring::MainWindow,
         {758, 190, 0, 141}},
        // The plain viewer rounds the exact leftover before halving it.
        {"plain viewer, half rounds down to even",
         758,
         471,
         3000,
         2000,
         Centring::PlainViewer,
         {706, 471, 26, 0}},
        {"main window halves the integer leftover",
         758,
         471,
         3000,
         2000,
         Centring::MainWindow,
         {706, 471, 26, 0}},
        {"plain viewer, panorama", 758, 471, 4000, 1000, Centring::PlainViewer, {758, 190, 0, 141}},
        {"main window, panorama", 758, 471, 4000, 1000, Centring::MainWindow, {758, 190, 0, 140}},
        {"plain viewer, wide view",
         758,
         473,
         4000,
         1000,
         Centring::PlainViewer,
         {758, 190, 0, 142}},
        {"photo without pixels", 758, 473, 0, 0, Centring::MainWindow, {0, 0, 0, 0}},
        {"view without pixels", 0, 0, 4000, 3000, Centring::MainWindow, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Fit fit =
            fitPhoto(c.viewWidth, c.viewHeight, c.photoWidth, c.photoHeight, c.centring);
        EXPECT_EQ(fit, c.expected) << c.what << ": got " << fit.width << "x" << fit.height << " at "
                                   << fit.left << "," << fit.top;
    }
}

TEST(FitPhoto, CentringRulesDifferWhereTheRoundingDoes)
{
    // 1 × 2 in 21 × 3: W = nearest(1.5) = 2. Main: (21 − 2) div 2 = 9; plain: nearest(19.5) div 2 = 10.
    EXPECT_EQ(fitPhoto(21, 3, 1, 2, Centring::MainWindow), (Fit{2, 3, 9, 0}));
    EXPECT_EQ(fitPhoto(21, 3, 1, 2, Centring::PlainViewer), (Fit{2, 3, 10, 0}));
    // The same on the vertical axis: 2 × 1 in 3 × 21.
    EXPECT_EQ(fitPhoto(3, 21, 2, 1, Centring::MainWindow), (Fit{3, 2, 0, 9}));
    EXPECT_EQ(fitPhoto(3, 21, 2, 1, Centring::PlainViewer), (Fit{3, 2, 0, 10}));
}

TEST(FitByAspect, RefitBeforeAnyPhotoGivesWidthZero)
{
    // An aspect of 0.0 stands for having no photo yet: the width is 0 × 473 = 0, and the left
    // offset is half the view, 379.
    EXPECT_EQ(fitByAspect(758, 473, 0.0, Centring::MainWindow), (Fit{0, 473, 379, 0}));
    // 500 × 4/3 is 666.67, rounded to 667; the leftover 333 halves to 166 with the fraction
    // dropped.
    EXPECT_EQ(fitByAspect(1000, 500, aspectOf(4000, 3000), Centring::MainWindow),
              (Fit{667, 500, 166, 0}));
}

}  // namespace
}  // namespace umbravue::browse
