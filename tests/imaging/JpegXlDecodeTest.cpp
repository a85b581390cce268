// JPEG XL photos made by libjxl's own encoder (cjxl) and held against its own decoder (djxl)
// as the reference: every kind a user may have, at full size and fitted into a sheet cell,
// and damaged ones.
#include "DamagedPhotoChecks.h"
#include "ImagingTestSupport.h"
#include "ReferenceDecodeChecks.h"

#include "imaging/PhotoDecoder.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace umbravue::imaging {
namespace {

using namespace testing;

const QSize CellBox(206, 154);

QByteArray cjxl(const QByteArray& input, const QString& inputName, const QStringList& options)
{
    return convertWithProgram("cjxl", input, inputName, "photo.jxl",
                              QStringList{"{in}", "{out}"} + options);
}

QByteArray cjxlFromPng(const QImage& picture, const QStringList& options)
{
    return cjxl(encodeWithQt(picture, "png"), "source.png", options);
}

// libjxl's own decoder's first frame, 8 bits a channel.
QImage referenceDecode(const QByteArray& jxl)
{
    const QByteArray png = convertWithProgram("djxl", jxl, "photo.jxl", "reference.png",
                                              {"{in}", "{out}", "--bits_per_sample=8"});
    return QImage::fromData(png, "png");
}

// Varied pixels in every 8 x 8 block: the lossless file spans many pieces read from a device.
QImage noisyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xFF, (y * 5 ^ x) & 0xFF, (x * y) & 0xFF));
    return image;
}

// Two frames, the first the quarters, the second all black.
QByteArray animatedGif()
{
    const QByteArray frames = convertWithProgram(
        "convert", encodeWithQt(quarterPhoto(40, 30), "png"), "first.png", "animated.gif",
        {"{in}", "(", "-size", "40x30", "xc:black", ")", "-set", "delay", "10", "{out}"});
    return frames;
}

std::vector<PhotoKind> jpegXlKinds()
{
    const QSize quarters(40, 30);
    const auto exact = [](const QImage& image) { expectQuarters(image, 0); };
    // Visually lossless (distance 1) keeps the flat quarters' colours within a few levels.
    const auto near = [](const QImage& image) { expectQuarters(image, 12); };
    const auto alphaKept = [](const QImage& image) { expectAlphaQuartersKept(image, 12); };
    const auto turnedQuarter = [](const QImage& image) {
        // Turned a quarter clockwise: red is now top-right, blue top-left.
        EXPECT_TRUE(colourNear(image, 3 * image.width() / 4, image.height() / 4, Qt::red));
        EXPECT_TRUE(colourNear(image, image.width() / 4, image.height() / 4, Qt::blue));
        EXPECT_TRUE(colourNear(image, image.width() / 4, 3 * image.height() / 4, Qt::white));
    };
    return {
        {"lossless",
         [] {
             return cjxlFromPng(quarterPhoto(40, 30), {"-d", "0"});
         },
         quarters, exact},
        {"lossy",
         [] {
             return cjxlFromPng(quarterPhoto(40, 30), {"-d", "1"});
         },
         quarters, near},
        {"lossless alpha",
         [] {
             return cjxlFromPng(quartersWithAlpha(), {"-d", "0"});
         },
         quarters, alphaKept},
        {"lossy alpha",
         [] {
             return cjxlFromPng(quartersWithAlpha(), {"-d", "1"});
         },
         quarters, alphaKept},
        {"grey",
         [] {
             return cjxlFromPng(quarterPhoto(40, 30).convertToFormat(QImage::Format_Grayscale8),
                                {"-d", "0"});
         },
         quarters,
         [](const QImage& image) {
             EXPECT_TRUE(colourNear(image, 30, 22, Qt::white, 0));
             EXPECT_TRUE(image.allGray());
         }},
        {"recompressed jpeg",
         [] { return cjxl(encodeWithQt(quarterPhoto(40, 30), "jpeg", 95), "source.jpg", {}); },
         quarters, near},
        {"jpeg turned by exif",
         [] {
             return cjxl(withExifOrientation(encodeWithQt(quarterPhoto(40, 30), "jpeg", 95), 6),
                         "source.jpg", {});
         },
         QSize(30, 40), turnedQuarter},
        {"animated",
         [] {
             return cjxl(animatedGif(), "source.gif", {"-d", "0"});
         },
         quarters, exact},
        {"large lossless",
         [] {
             return cjxlFromPng(noisyPicture(640, 480), {"-d", "0"});
         },
         QSize(640, 480),
         [](const QImage& image) { EXPECT_EQ(worstDifference(image, noisyPicture(640, 480)), 0); }},
        {"large progressive",
         [] {
             return cjxlFromPng(noisyPicture(640, 480), {"-d", "1", "-p"});
         },
         QSize(640, 480), [](const QImage&) {}},
    };
}

TEST(JpegXlDecode, EveryKindDecodesLikeLibjxlsOwnDecoderAtFullSizeAndInACell)
{
    for (const PhotoKind& kind : jpegXlKinds())
        checkKindAgainstReference(kind, referenceDecode, CellBox, true);
}

// A lossy photo made from a PNG whose ICC profile libjxl cannot describe in its own terms (a
// tone curve given as a table): libjxl would give linear light, far too dark without colour
// management; the photo comes out in sRGB, near the colours it was made of.
TEST(JpegXlDecode, ALossyPhotoWithAnIccProfileComesOutInSrgb)
{
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(QColor(128, 128, 128));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) source.setPixel(x, y, qRgb(200, 60, 30));
    QList<quint16> curve;
    for (int i = 0; i < 256; ++i) {
        const double level = std::pow(i / 255.0, 2.2) * (1 + 0.05 * std::sin(i / 10.0));
        curve.append(quint16(std::lround(65535 * std::min(level, 1.0))));
    }
    source.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, curve));
    const QByteArray bytes = cjxlFromPng(source, {"-d", "1"});
    ASSERT_FALSE(bytes.isEmpty());

    const DecodedPhoto photo = decodePhotoBytes(bytes);
    ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
    // Linear light would give 57 for the grey.
    EXPECT_TRUE(colourNear(photo.image, 10, 40, QColor(128, 128, 128), 10));
    EXPECT_TRUE(colourNear(photo.image, 10, 10, QColor(200, 60, 30), 16));
}

// A codestream header announcing 30000 x 30000 pixels, and nothing of them.
QByteArray hugeHeader()
{
    return QByteArray::fromHex("ff0a7ca92301") + QByteArray(64, '\0');
}

TEST(JpegXlDecode, DamagedAndBombSizedFilesFailWithTheirMessage)
{
    const QByteArray whole = cjxlFromPng(noisyPicture(320, 240), {"-d", "1"});
    ASSERT_GT(whole.size(), 1000);
    checkDamagedCopies(
        whole, CellBox,
        {.cutTo = {2, 12, 40, whole.size() / 2, whole.size() - 1},
         .cutError =
             [](const QString& error) {
                 EXPECT_EQ(error,
                           QStringLiteral(
                               "Изображение повреждено или не читается: файл JPEG XL обрезан"));
             },
         .flipFrom = 2,
         // Flipped bits anywhere: a picture of the right size or a failure that says why.
         .flipped =
             [](const DecodedPhoto& photo) {
                 if (photo.ok()) {
                     EXPECT_EQ(photo.image.size(), fitWithin(photo.fullSize, CellBox));
                 } else {
                     EXPECT_TRUE(photo.error.startsWith("Изображение повреждено"));
                     EXPECT_TRUE(readsInRussian(photo.error)) << photo.error.toStdString();
                     EXPECT_TRUE(photo.image.isNull());
                 }
             }});

    for (const DecodedPhoto& photo :
         {decodePhotoBytes(hugeHeader()), decodeThroughDevice(hugeHeader(), CellBox)}) {
        EXPECT_FALSE(photo.ok());
        EXPECT_EQ(photo.error,
                  QStringLiteral("Изображение слишком велико: 30000 × 30000 пикселей"));
    }
}

}  // namespace
}  // namespace umbravue::imaging
