/*
 * Holds a decoder's output against a reference reading of the same bytes, channel by channel. The
 * main check makes the file and takes the reference first, then decodes from memory and through a
 * device, stopping at the first stage whose result the later ones could not use. Two helpers build
 * and verify a small picture with graded alpha at its left edge, for kinds that carry
 * transparency.
 */
#include "ReferenceDecodeChecks.h"

#include "ImagingTestSupport.h"

#include "imaging/PhotoDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace umbravue::imaging::testing {

// Walks the area of `a`, so `b` must be at least as large. An empty `a` gives 0.
int worstDifference(const QImage& a, const QImage& b)
{
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((pa.pixel(x, y) >> shift) & 0xFF) -
                                                 int((pb.pixel(x, y) >> shift) & 0xFF)));
    return worst;
}

QImage quartersWithAlpha()
{
    QImage image = quarterPhoto(40, 30).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb p = image.pixel(x, y);
            // Columns 0 to 3 become clear and 4 to 7 half covered, while the colour stays stored
            // under both.
            image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x < 4 ? 0 : 128));
        }
    return image;
}

void expectAlphaQuartersKept(const QImage& image, int tolerance)
{
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(5, 1)), 128, 2);
    EXPECT_EQ(qAlpha(image.pixel(30, 20)), 255);
    EXPECT_TRUE(colourNear(image, 30, 5, Qt::green, tolerance));
}

void checkKindAgainstReference(const PhotoKind& kind,
                               const std::function<QImage(const QByteArray&)>& reference,
                               QSize cell, bool formatFollowsAlpha)
{
    SCOPED_TRACE(kind.name);
    const QByteArray bytes = kind.make();
    ASSERT_FALSE(bytes.isEmpty());
    const QImage expected = reference(bytes);
    // Fatal, because the comparisons below go pixel by pixel over pictures of this size.
    ASSERT_EQ(expected.size(), kind.upright);

    const DecodedPhoto full = decodePhotoBytes(bytes);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    EXPECT_EQ(full.fullSize, kind.upright);
    EXPECT_EQ(full.image.size(), kind.upright);
    if (formatFollowsAlpha) {
        EXPECT_EQ(full.image.format(),
                  expected.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    EXPECT_LE(worstDifference(full.image, expected), 1);
    kind.checkSource(full.image);

    // The sheet's cell, read from a device as an encrypted photo is.
    const DecodedPhoto fitted = decodeThroughDevice(bytes, cell);
    ASSERT_TRUE(fitted.ok()) << fitted.error.toStdString();
    EXPECT_EQ(fitted.fullSize, kind.upright);
    EXPECT_EQ(fitted.image.size(), fitWithin(kind.upright, cell));
    // Scaled to the size the decoder gave, not to the cell, so both pictures have the same pixels
    // to compare.
    const QImage fittedReference =
        expected.scaled(fitted.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(worstDifference(fitted.image, fittedReference), 3);
}

}  // namespace umbravue::imaging::testing
