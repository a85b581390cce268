/*
 * Checks the drawing helpers by painting onto small in-memory images and reading pixels back.
 * Marked corner pixels show where a turn puts them, while pixels just outside a rectangle show
 * that a scaled draw stays within it. Each test that paints ends its painter, by call or by scope,
 * before it reads the image.
 */
#include "ImagingTestSupport.h"

#include "imaging/Drawing.h"

namespace umbravue::imaging {
namespace {

using namespace testing;

// A 400 x 300 photo with a distinct colour in each corner pixel.
QImage cornerPhoto()
{
    QImage photo(400, 300, QImage::Format_ARGB32_Premultiplied);
    photo.fill(Qt::gray);
    photo.setPixel(0, 0, qRgb(255, 0, 0));
    photo.setPixel(399, 0, qRgb(0, 255, 0));
    photo.setPixel(0, 299, qRgb(0, 0, 255));
    photo.setPixel(399, 299, qRgb(255, 255, 0));
    return photo;
}

TEST(Drawing, BlankBitmapIsTransparentArgbOfTheAskedSize)
{
    const QImage bitmap = newBlankBitmap(7, 5);
    ASSERT_EQ(bitmap.size(), QSize(7, 5));
    EXPECT_TRUE(bitmap.hasAlphaChannel());
    EXPECT_EQ(bitmap.depth(), 32);
    EXPECT_EQ(bitmap.pixel(3, 2), 0u);
    // An empty side, a negative side and 900 million pixels, about 3.6 GB at 4 bytes each, must
    // each give a null image.
    for (QSize bad : {QSize(0, 5), QSize(-1, 1), QSize(30000, 30000)})
        EXPECT_TRUE(newBlankBitmap(bad.width(), bad.height()).isNull());
}

TEST(Drawing, QuarterTurnsMapEveryCornerPixelExactly)
{
    const QImage photo = cornerPhoto();
    const int W = 400, H = 300;
    struct Case {
        const char* name;
        QPoint upperLeft, upperRight, lowerLeft;
        QPoint red, green, blue, yellow;  // where each source corner pixel must land
    };
    // The three target points are outer corners of the drawn area, not pixels: a right turn sends
    // the upper-left corner to (300, 0), while the red pixel just inside it lands at (299, 0).
    const Case cases[] = {
        {"right turn", {H, 0}, {H, W}, {0, 0}, {H - 1, 0}, {H - 1, W - 1}, {0, 0}, {0, W - 1}},
        {"left turn", {0, W}, {0, 0}, {H, W}, {0, W - 1}, {0, 0}, {H - 1, W - 1}, {H - 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage turned = newBlankBitmap(H, W);
        {
            QPainter painter(&turned);
            ASSERT_TRUE(drawOntoPoints(painter, photo, c.upperLeft, c.upperRight, c.lowerLeft));
        }
        EXPECT_EQ(turned.pixel(c.red), qRgb(255, 0, 0));
        EXPECT_EQ(turned.pixel(c.green), qRgb(0, 255, 0));
        EXPECT_EQ(turned.pixel(c.blue), qRgb(0, 0, 255));
        EXPECT_EQ(turned.pixel(c.yellow), qRgb(255, 255, 0));
        EXPECT_EQ(qAlpha(turned.pixel(H / 2, W / 2)), 255) << "fully covered";
    }
}

TEST(Drawing, ThreePointsAlsoScaleAndRefuseDegenerateCorners)
{
    const QImage photo = quarterPhoto(40, 30);
    QImage target = newBlankBitmap(80, 60);
    QPainter painter(&target);
    // Upper left and upper right coincide, so the photo would have no width; the refusal must
    // leave the painter usable for the real draw.
    EXPECT_FALSE(drawOntoPoints(painter, photo, {0, 0}, {0, 0}, {0, 30}));
    ASSERT_TRUE(drawOntoPoints(painter, photo, {0, 0}, {80, 0}, {0, 60}));
    painter.end();
    expectQuarters(target);
}

TEST(Drawing, ScaledDrawFillsExactlyTheRectangle)
{
    QImage surface(100, 100, QImage::Format_RGB32);
    QPainter painter(&surface);
    fillRectangle(painter, surface.rect(), QColor(2, 55, 68));
    drawScaled(painter, quarterPhoto(400, 300), QRect(10, 20, 80, 60));
    painter.end();
    // The rectangle covers x 10 to 89 and y 20 to 79, so these four pixels lie just outside it and
    // must keep the background exactly.
    EXPECT_TRUE(colourNear(surface, 9, 50, QColor(2, 55, 68), 0));
    EXPECT_TRUE(colourNear(surface, 90, 50, QColor(2, 55, 68), 0));
    EXPECT_TRUE(colourNear(surface, 50, 19, QColor(2, 55, 68), 0));
    EXPECT_TRUE(colourNear(surface, 50, 80, QColor(2, 55, 68), 0));
    expectQuarters(surface.copy(10, 20, 80, 60), 8);
}

TEST(Drawing, RoundedFrameHasPenEdgesFilledInsideAndRoundCorners)
{
    const QColor background(204, 230, 230), pen(20, 166, 173), fill(204, 230, 230);
    QImage sheet(240, 240, QImage::Format_RGB32);
    QPainter painter(&sheet);
    fillRectangle(painter, sheet.rect(), Qt::white);
    drawRoundedFrame(painter, 10, 10, 220, 220, pen, 2, fill);
    painter.end();
    EXPECT_TRUE(colourNear(sheet, 115, 10, pen, 40));  // top edge
    EXPECT_TRUE(colourNear(sheet, 10, 115, pen, 40));  // left edge
    EXPECT_TRUE(colourNear(sheet, 115, 115, background, 0));
    // The frame's box starts at this pixel, but the rounded corner leaves it outside the curve, so
    // the white sheet must show unchanged.
    EXPECT_TRUE(colourNear(sheet, 10, 10, Qt::white, 0)) << "corners are cut round";
}

}  // namespace
}  // namespace umbravue::imaging
