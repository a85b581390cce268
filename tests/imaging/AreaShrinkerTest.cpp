/*
 * Checks the line-by-line image shrinker against a slow reference that averages the source area
 * under each target pixel. Both get the same repeatable noise, in which a misplaced row or column
 * share would show as a wrong colour. The shrinker is driven in its required order: its sizes
 * first, then every source line from the top, then the finished picture. Sizes and extra lines it
 * must refuse are tested separately.
 */
#include "imaging/AreaShrinker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace umbravue::imaging {
namespace {

// The same averages computed the slow way: every target pixel integrates the source over
// its own rectangle in real coordinates.
QImage averagedByArea(const QImage& source, QSize to)
{
    const double sx = double(source.width()) / to.width(),
                 sy = double(source.height()) / to.height();
    QImage target(to, QImage::Format_RGB32);
    for (int ty = 0; ty < to.height(); ++ty) {
        for (int tx = 0; tx < to.width(); ++tx) {
            double sums[3] = {0, 0, 0};
            const double x0 = tx * sx, x1 = (tx + 1) * sx, y0 = ty * sy, y1 = (ty + 1) * sy;
            // From 7 columns to 3, sx is 2.333 and target column 1 spans 2.333 to 4.667. It takes
            // source columns 2, 3 and 4 with weights 0.667, 1 and 0.667. The minimum with the
            // source size guards against a product rounded just above the edge, which ceil would
            // turn into one more row or column.
            for (int y = int(y0); y < std::min(source.height(), int(std::ceil(y1))); ++y) {
                const double h = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(x0); x < std::min(source.width(), int(std::ceil(x1))); ++x) {
                    const double w = std::min(x1, x + 1.0) - std::max(x0, double(x));
                    const QRgb p = source.pixel(x, y);
                    sums[0] += qRed(p) * w * h;
                    sums[1] += qGreen(p) * w * h;
                    sums[2] += qBlue(p) * w * h;
                }
            }
            // The weights of the pixels covered add up to this area, so dividing by it gives the
            // mean.
            const double area = sx * sy;
            target.setPixel(tx, ty,
                            qRgb(int(std::lround(sums[0] / area)), int(std::lround(sums[1] / area)),
                                 int(std::lround(sums[2] / area))));
        }
    }
    return target;
}

QImage noisePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed start value gives the same picture on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // Drops the low 8 bits, which vary least in a generator of this kind, and sets alpha
            // to opaque.
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    return image;
}

QImage shrink(const QImage& source, QSize to)
{
    AreaShrinker shrinker(source.size(), to);
    // The cast needs 32-bit pixels, which noisePicture provides with Format_RGB32.
    for (int y = 0; y < source.height(); ++y)
        shrinker.addLine(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)));
    // EXPECT because ASSERT returns without a value and would not compile in a function that
    // returns an image.
    EXPECT_TRUE(shrinker.complete());
    return shrinker.take();
}

TEST(AreaShrinker, EveryTargetPixelIsTheAverageOfTheAreaItCovers)
{
    struct Case {
        QSize from, to;
    };
    const Case cases[] = {
        {{6, 4}, {6, 4}},       // same size: the picture itself
        {{8, 6}, {4, 3}},       // exact halves
        {{7, 5}, {3, 2}},       // shares split across columns and rows
        {{1500, 3}, {800, 2}},  // the ratio of a large photo on a small screen
        {{5, 9}, {1, 1}},       // everything into one pixel
        {{9, 2}, {9, 1}},       // rows only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width()) + "x" + std::to_string(c.from.height()) +
                     " to " + std::to_string(c.to.width()) + "x" + std::to_string(c.to.height()));
        const QImage source = noisePicture(c.from);
        const QImage shrunk = shrink(source, c.to), expected = averagedByArea(source, c.to);
        ASSERT_EQ(shrunk.size(), c.to);
        int worst = 0;
        for (int y = 0; y < c.to.height(); ++y)
            for (int x = 0; x < c.to.width(); ++x) {
                const QRgb a = shrunk.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        // One level is allowed, since the two computations may round a mean near a half
        // differently.
        EXPECT_LE(worst, 1);
    }
}

TEST(AreaShrinker, RefusesToEnlargeOrToTakeMoreLinesThanThePictureHas)
{
    // One side larger is enough to be refused, even though the height stays the same.
    EXPECT_THROW(AreaShrinker(QSize(4, 4), QSize(5, 4)), std::invalid_argument);
    EXPECT_THROW(AreaShrinker(QSize(4, 4), QSize(0, 0)), std::invalid_argument);
    // This source has a single line, so the first addLine uses it up and the second must throw.
    AreaShrinker shrinker(QSize(2, 1), QSize(1, 1));
    const std::uint32_t line[2] = {0xFFFFFFFF, 0xFF000000};
    shrinker.addLine(line);
    EXPECT_THROW(shrinker.addLine(line), std::logic_error);
}

}  // namespace
}  // namespace umbravue::imaging
