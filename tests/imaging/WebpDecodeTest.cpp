// WebP photos made by libwebp's own tools (cwebp, img2webp, webpmux), read through Qt's WebP
// plugin and held against ImageMagick's reading of the same file: every kind a user may have,
// at full size and fitted into a sheet cell, and damaged ones.
#include "ImagingTestSupport.h"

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
            image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x < 4 ? 0 : 128));
        }
    return image;
}

struct WebpKind {
    const char* name;
    std::function<QByteArray()> make;
    QSize upright;
    std::function<void(const QImage&)> checkSource;
};

std::vector<WebpKind> webpKinds()
{
    const QSize quarters(40, 30);
    // Lossy WebP keeps flat areas within a few levels, but its 4:2:0 chroma blurs the
    // borders: the quarters are checked at their centres only.
    const auto near = [](const QImage& image) { expectQuarters(image, 16); };
    const auto alphaKept = [](const QImage& image) {
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
        EXPECT_NEAR(qAlpha(image.pixel(5, 1)), 128, 2);
        EXPECT_EQ(qAlpha(image.pixel(30, 20)), 255);
        EXPECT_TRUE(colourNear(image, 30, 5, Qt::green, 16));
    };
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
    for (const WebpKind& kind : webpKinds()) {
        SCOPED_TRACE(kind.name);
        const QByteArray bytes = kind.make();
        ASSERT_FALSE(bytes.isEmpty());
        const QImage reference = referenceDecode(bytes);
        ASSERT_EQ(reference.size(), kind.upright);

        const DecodedPhoto full = decodePhotoBytes(bytes);
        ASSERT_TRUE(full.ok()) << full.error.toStdString();
        EXPECT_EQ(full.fullSize, kind.upright);
        EXPECT_EQ(full.image.size(), kind.upright);
        EXPECT_LE(worstDifference(full.image, reference), 1);
        kind.checkSource(full.image);

        const DecodedPhoto cell = decodeThroughDevice(bytes, CellBox);
        ASSERT_TRUE(cell.ok()) << cell.error.toStdString();
        EXPECT_EQ(cell.fullSize, kind.upright);
        EXPECT_EQ(cell.image.size(), fitWithin(kind.upright, CellBox));
        const QImage fittedReference =
            reference.scaled(cell.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(worstDifference(cell.image, fittedReference), 3);
    }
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
    for (const qsizetype keep :
         {qsizetype(12), qsizetype(30), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        for (const DecodedPhoto& photo :
             {decodePhotoBytes(whole.left(keep)), decodeThroughDevice(whole.left(keep), CellBox)}) {
            EXPECT_FALSE(photo.ok());
            EXPECT_EQ(photo.fullSize, QSize(0, 0));
            EXPECT_FALSE(photo.error.isEmpty());
        }
    }
    for (qsizetype at = 12; at < whole.size(); at += whole.size() / 40 + 1) {
        QByteArray flipped = whole;
        flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
        const DecodedPhoto photo = decodeThroughDevice(flipped, CellBox);
        if (!photo.ok()) {
            EXPECT_FALSE(photo.error.isEmpty()) << at;
        }
    }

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
