// WebP photos made by libwebp's own tools (cwebp, img2webp, webpmux), read through Qt's WebP
// plugin and held against ImageMagick's reading of the same file: every kind a user may have,
// at full size and fitted into a sheet cell, and damaged ones.
#include "DamagedPhotoChecks.h"
#include "ImagingTestSupport.h"
#include "ReferenceDecodeChecks.h"

#include "imaging/PhotoDecoder.h"

#include <QImage>

#include <functional>

namespace umbravue::imaging {
namespace {

using namespace testing;

const QSize CellBox(206, 154);

// The file's first picture as ImageMagick reads it.
QImage referenceDecode(const QByteArray& webp)
{
    const QByteArray png =
        convertWithProgram("convert", webp, "photo.webp", "reference.png", {"{in}[0]", "{out}"});
    return QImage::fromData(png, "png");
}

std::vector<PhotoKind> webpKinds()
{
    const QSize quarters(40, 30);
    // Lossy WebP keeps flat areas within a few levels, but its 4:2:0 chroma blurs the
    // borders: the quarters are checked at their centres only.
    const auto near = [](const QImage& image) { expectQuarters(image, 16); };
    const auto alphaKept = [](const QImage& image) { expectAlphaQuartersKept(image, 16); };
    return {
        {"lossy",
         [] {
             return encodeWithCwebp(quarterPhoto(40, 30), {"-q", "90"});
         },
         quarters, near},
        {"lossless", [] { return encodeWithCwebp(quarterPhoto(40, 30), {"-lossless"}); }, quarters,
         [](const QImage& image) { expectQuarters(image, 0); }},
        {"lossless alpha",
         [] {
             return encodeWithCwebp(quartersWithAlpha(), {"-lossless", "-exact"});
         },
         quarters, alphaKept},
        {"lossy alpha",
         [] {
             return encodeWithCwebp(quartersWithAlpha(), {"-q", "90", "-alpha_q", "100"});
         },
         quarters, alphaKept},
        {"animated", animatedWebp, quarters, [](const QImage& image) { expectQuarters(image, 0); }},
        {"large lossy",
         [] {
             return encodeWithCwebp(quarterPhoto(1600, 1200), {"-q", "80"});
         },
         QSize(1600, 1200), near},
    };
}

TEST(WebpDecode, EveryKindDecodesLikeTheReferenceAtFullSizeAndInACell)
{
    for (const PhotoKind& kind : webpKinds())
        checkKindAgainstReference(kind, referenceDecode, CellBox, false);
}

TEST(WebpDecode, ExifOrientationTurnsThePhotoUpright)
{
    const QByteArray plain = encodeWithCwebp(quarterPhoto(40, 30), {"-lossless"});
    // The quarters red, green / blue, white, as the orientation shows them.
    const struct {
        int orientation;
        QSize upright;
        QColor topLeft, topRight, bottomLeft;
    } cases[] = {
        {1, {40, 30}, Qt::red, Qt::green, Qt::blue},   {2, {40, 30}, Qt::green, Qt::red, Qt::white},
        {3, {40, 30}, Qt::white, Qt::blue, Qt::green}, {6, {30, 40}, Qt::blue, Qt::red, Qt::white},
        {8, {30, 40}, Qt::green, Qt::white, Qt::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QByteArray turned = webpWithExifOrientation(plain, c.orientation);
        ASSERT_FALSE(turned.isEmpty());
        for (const DecodedPhoto& photo :
             {decodePhotoBytes(turned), decodeThroughDevice(turned, CellBox)}) {
            ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
            ASSERT_EQ(photo.image.size(), c.upright);
            EXPECT_EQ(photo.fullSize, c.upright);
            const int w = c.upright.width(), h = c.upright.height();
            EXPECT_TRUE(colourNear(photo.image, w / 4, h / 4, c.topLeft, 0));
            EXPECT_TRUE(colourNear(photo.image, 3 * w / 4, h / 4, c.topRight, 0));
            EXPECT_TRUE(colourNear(photo.image, w / 4, 3 * h / 4, c.bottomLeft, 0));
        }
    }
}

TEST(WebpDecode, DamagedAndBombSizedFilesFailCleanly)
{
    const QByteArray whole = encodeWithCwebp(quarterPhoto(320, 240), {"-q", "80"});
    ASSERT_GT(whole.size(), 200);
    checkDamagedCopies(whole, CellBox,
                       {.cutTo = {12, 30, whole.size() / 2, whole.size() - 1},
                        .cutError = [](const QString& error) { EXPECT_FALSE(error.isEmpty()); },
                        .flipFrom = 12,
                        .flipped =
                            [](const DecodedPhoto& photo) {
                                if (!photo.ok()) {
                                    EXPECT_FALSE(photo.error.isEmpty());
                                }
                            }});

    // The lossless header's 14-bit sides at their largest: 16384 x 16384 pixels.
    QByteArray huge = encodeWithCwebp(quarterPhoto(40, 30), {"-lossless"});
    const int vp8l = huge.indexOf("VP8L");
    ASSERT_GT(vp8l, 0);
    const int bits = vp8l + 9;  // after the chunk's size and the signature byte
    huge[bits] = char(0xFF);
    huge[bits + 1] = char(0xFF);
    huge[bits + 2] = char(0xFF);
    huge[bits + 3] = char((huge[bits + 3] & 0xF0) | 0x0F);
    const DecodedPhoto photo = decodePhotoBytes(huge);
    EXPECT_FALSE(photo.ok());
    EXPECT_EQ(photo.error, QStringLiteral("Изображение слишком велико: 16384 × 16384 пикселей"));
}

}  // namespace
}  // namespace umbravue::imaging
