/*
 * Checks the size and colours the photo decoder gives for a table of file extensions, and for
 * fitting boxes, EXIF turns, JPEG colour models, icons, animations and complete JPEGs of unusual
 * make. Tests take their bytes from the shared helpers or write them by hand, decode them, assert
 * photo.ok() before touching the picture, and then probe a few pixels. A failed ASSERT ends the
 * whole test, so the later rows of its table are not run; SCOPED_TRACE, where used, names the row
 * that failed.
 */
#include "ImagingTestSupport.h"

#include "imaging/PhotoDecoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include <functional>

namespace umbravue::imaging {
namespace {

using namespace testing;

// One row of the extension table. The bytes are made when the test reaches the row, and each
// decode is then held against the same expectations.
struct ExtensionCase {
    const char* extension;
    std::function<QByteArray()> bytes;
    QSize size;
    std::function<void(const QImage&)> checkPixels;
};

// Tolerance 0, since run lengths and palettes lose nothing. Rows are stored bottom-up, so an
// upside-down decode would show blue at (0, 0), and swapped palette bytes would turn red into
// blue.
void expectRleRows(const QImage& image)
{
    EXPECT_TRUE(colourNear(image, 0, 0, Qt::red, 0));
    EXPECT_TRUE(colourNear(image, 1, 0, Qt::red, 0));
    EXPECT_TRUE(colourNear(image, 2, 0, Qt::blue, 0));
    EXPECT_TRUE(colourNear(image, 3, 0, Qt::blue, 0));
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(colourNear(image, x, 1, Qt::blue, 0));
}

// The metafile fixtures: 96 x 72, white, a red rectangle from (10, 20) to (60, 50).
void expectRedRectangleOnWhite(const QImage& image)
{
    // The first probe is the rectangle's centre. The second lies 2 pixels in from its top-left
    // corner, so a shift right or down by more than that shows; the last lies 5 pixels past the
    // right edge and catches one drawn too wide.
    EXPECT_TRUE(colourNear(image, 35, 35, Qt::red, 8));
    EXPECT_TRUE(colourNear(image, 12, 22, Qt::red, 8));
    EXPECT_TRUE(colourNear(image, 5, 5, Qt::white, 8));
    EXPECT_TRUE(colourNear(image, 80, 60, Qt::white, 8));
    EXPECT_TRUE(colourNear(image, 65, 35, Qt::white, 8));
}

std::vector<ExtensionCase> everyExtension()
{
    // JPEG gets the default tolerance of 24 because it is lossy; the formats that lose nothing
    // must match exactly.
    const auto quarters = [](const QImage& image) { expectQuarters(image); };
    const auto exactQuarters = [](const QImage& image) { expectQuarters(image, 0); };
    const auto jpeg = [] { return encodeWithQt(quarterPhoto(), "jpeg", 95); };
    const QSize photo(40, 30);
    return {
        {".jpg", jpeg, photo, quarters},
        {".jpeg", jpeg, photo, quarters},
        {".jpe", jpeg, photo, quarters},
        {".jfif", jpeg, photo, quarters},
        {".jpa", jpeg, photo, quarters},
        {".bmp", [] { return encodeWithQt(quarterPhoto(), "bmp"); }, photo, exactQuarters},
        {".dib", [] { return encodeWithQt(quarterPhoto(), "bmp"); }, photo, exactQuarters},
        {".rle", rle8Bitmap, QSize(4, 2), expectRleRows},
        {".png", [] { return encodeWithQt(quarterPhoto(), "png"); }, photo, exactQuarters},
        {".gif", [] { return encodeGif(quarterPhoto()); }, photo, exactQuarters},
        {".tif", [] { return encodeWithQt(quarterPhoto(), "tiff"); }, photo, exactQuarters},
        {".tiff", [] { return encodeWithQt(quarterPhoto(), "tiff"); }, photo, exactQuarters},
        {".ico", [] { return encodeWithQt(quarterPhoto(), "ico"); }, photo, exactQuarters},
        {".wmf", [] { return readFixture("rect.wmf"); }, QSize(96, 72), expectRedRectangleOnWhite},
        {".emf", [] { return readFixture("rect.emf"); }, QSize(96, 72), expectRedRectangleOnWhite},
    };
}

TEST(PhotoDecoder, EveryListedExtensionDecodesFromFileAndFromMemory)
{
    QTemporaryDir dir;
    for (const ExtensionCase& c : everyExtension()) {
        SCOPED_TRACE(c.extension);
        const QByteArray bytes = c.bytes();
        ASSERT_FALSE(bytes.isEmpty());
        // Only this decode sees the extension; the memory and device decodes below get no name at
        // all.
        const QString path = writeFile(dir, QStringLiteral("photo") + c.extension, bytes);

        const DecodedPhoto fromFile = decodePhotoFile(path);
        ASSERT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
        EXPECT_EQ(fromFile.image.size(), c.size);
        EXPECT_EQ(fromFile.fullSize, c.size);
        EXPECT_TRUE(fromFile.error.isEmpty());
        c.checkPixels(fromFile.image);

        const DecodedPhoto fromMemory = decodePhotoBytes(bytes);
        ASSERT_TRUE(fromMemory.ok()) << fromMemory.error.toStdString();
        EXPECT_EQ(fromMemory.image.size(), c.size);
        c.checkPixels(fromMemory.image);

        const DecodedPhoto fromDevice = decodeThroughDevice(bytes);
        ASSERT_TRUE(fromDevice.ok()) << fromDevice.error.toStdString();
        // Whole pictures are compared: reading through a device must not change a single pixel.
        EXPECT_EQ(fromDevice.image, fromMemory.image);
    }
}

TEST(PhotoDecoder, FormatComesFromTheContentNotTheName)
{
    QTemporaryDir dir;
    // Each name claims a format its bytes do not have, so a decoder that chose by extension would
    // pick the wrong one for both.
    const QString pngNamedJpg =
        writeFile(dir, "really-a-png.jpg", encodeWithQt(quarterPhoto(), "png"));
    const QString jpegNamedBmp =
        writeFile(dir, "really-a-jpeg.bmp", encodeWithQt(quarterPhoto(), "jpeg", 95));
    for (const QString& path : {pngNamedJpg, jpegNamedBmp}) {
        const DecodedPhoto photo = decodePhotoFile(path);
        ASSERT_TRUE(photo.ok()) << path.toStdString() << ": " << photo.error.toStdString();
        expectQuarters(photo.image);
    }
}

TEST(PhotoDecoder, RunLengthBitmapsOfBothDepthsDecode)
{
    // Both files describe the same picture, with a byte per index in RLE8 and a nibble in RLE4, so
    // one check serves both.
    for (const QByteArray& bytes : {rle8Bitmap(), rle4Bitmap()}) {
        const DecodedPhoto photo = decodePhotoBytes(bytes);
        ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
        ASSERT_EQ(photo.image.size(), QSize(4, 2));
        expectRleRows(photo.image);
    }
}

TEST(PhotoDecoder, IconGivesItsLargestPicture)
{
    // An icon file holding a 16 x 16 and a 48 x 40 picture, the small one first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage small = quarterPhoto(16, 16), large = quarterPhoto(48, 40);
    const QByteArray smallPng = encodeWithQt(small, "png"), largePng = encodeWithQt(large, "png");
    // ICONDIR + two ICONDIRENTRY records pointing at PNG images, which icons may hold.
    auto u16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    // Low half first, as icon fields are little-endian: 38 is written as 26 00 00 00.
    auto u32 = [&](QByteArray& b, int v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    QByteArray icon;
    u16(icon, 0);
    u16(icon, 1);
    u16(icon, 2);
    // The pictures begin after the 6-byte directory and two 16-byte entries, at byte 38. The
    // second begins at 38 + smallPng.size(), which offset reaches at the end of the first round.
    const int firstOffset = 6 + 2 * 16;
    const QSize sizes[] = {small.size(), large.size()};
    const QByteArray* images[] = {&smallPng, &largePng};
    int offset = firstOffset;
    for (int i = 0; i < 2; ++i) {
        // Each side has a single byte, so it must stay below 256; 48 and 40 fit. The two zeros are
        // the palette size and a reserved byte.
        icon.append(char(sizes[i].width()))
            .append(char(sizes[i].height()))
            .append('\0')
            .append('\0');
        u16(icon, 1);
        u16(icon, 32);
        u32(icon, int(images[i]->size()));
        u32(icon, offset);
        offset += int(images[i]->size());
    }
    // Same order as the entries, or the offsets written above would point at the wrong pictures.
    icon += smallPng + largePng;

    const DecodedPhoto photo = decodePhotoBytes(icon);
    ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
    // Taking the first entry instead of the largest would give 16 x 16.
    EXPECT_EQ(photo.image.size(), QSize(48, 40));
    expectQuarters(photo.image, 0);
}

TEST(PhotoDecoder, ScaledDecodeKeepsTheAspectAndStaysInTheBox)
{
    const QImage source = quarterPhoto(400, 300);
    struct Case {
        const char* format;
        QSize box;
        QSize expected;
    };
    // The tighter side sets the scale and the other is rounded. 200 x 100 is bound by its height:
    // 400 * 100 / 300 = 133.3 gives 133. 30 x 300 is bound by its width: 300 * 30 / 400 = 22.5
    // goes to the even 22.
    const Case cases[] = {
        {"jpeg", QSize(100, 100), QSize(100, 75)},
        {"jpeg", QSize(206, 206), QSize(206, 154)},    // 154.5: half to even
        {"jpeg", QSize(101, 101), QSize(101, 76)},     // 75.75 rounds up
        {"jpeg", QSize(1920, 1080), QSize(400, 300)},  // never enlarged
        {"png", QSize(100, 100), QSize(100, 75)},
        {"png", QSize(30, 300), QSize(30, 22)},
        {"bmp", QSize(200, 100), QSize(133, 100)},
        {"tiff", QSize(5000, 5000), QSize(400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " into " + std::to_string(c.box.width()) + "x" +
                     std::to_string(c.box.height()));
        const DecodedPhoto photo = decodePhotoBytes(encodeWithQt(source, c.format, 95), c.box);
        ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
        EXPECT_EQ(photo.image.size(), c.expected);
        // fullSize stays that of the source, however small the box.
        EXPECT_EQ(photo.fullSize, QSize(400, 300));
        expectQuarters(photo.image);
    }
}

TEST(PhotoDecoder, ExifOrientationTurnsThePhotoUpright)
{
    // Stored as quarterPhoto (40 x 30). Orientation 6 is shown turned right, 8 turned left.
    const QByteArray jpeg = encodeWithQt(quarterPhoto(), "jpeg", 95);
    // Three upright corners are enough: the fourth, green for 6 and blue for 8, is what remains
    // and is not probed.
    struct Case {
        int orientation;
        QColor topLeft, topRight, bottomLeft;
    };
    // For 6 the stored left edge becomes the top: blue moves from bottom left to top left, red to
    // top right. For 8 the stored right edge becomes the top, green first and then white.
    const Case cases[] = {
        {6, Qt::blue, Qt::red, Qt::white},
        {8, Qt::green, Qt::white, Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QByteArray bytes = withExifOrientation(jpeg, c.orientation);
        for (QSize box : {QSize(), QSize(20, 20)}) {
            const DecodedPhoto photo = decodePhotoBytes(bytes, box);
            ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
            EXPECT_EQ(photo.fullSize, QSize(30, 40));
            // A default QSize is empty and asks for the full size. The upright photo is 30 x 40,
            // so a 20 x 20 box is bound by height: 30 * 20 / 40 = 15.
            EXPECT_EQ(photo.image.size(), box.isEmpty() ? QSize(30, 40) : QSize(15, 20));
            const int w = photo.image.width(), h = photo.image.height();
            EXPECT_TRUE(colourNear(photo.image, w / 4, h / 4, c.topLeft));
            EXPECT_TRUE(colourNear(photo.image, 3 * w / 4, h / 4, c.topRight));
            EXPECT_TRUE(colourNear(photo.image, w / 4, 3 * h / 4, c.bottomLeft));
        }
    }
}

// A JPEG shrunk while it is decoded goes through its own decoder: every colour model a
// JPEG may use must come out in the same colours as a full decode.
TEST(PhotoDecoder, JpegColourModelsKeepTheirColoursWhenShrunk)
{
    const QImage quarters = quarterPhoto(80, 60);
    const QImage grey = quarters.convertToFormat(QImage::Format_Grayscale8);
    struct Case {
        const char* name;
        QByteArray bytes;
        QImage expected;
    };
    const Case cases[] = {
        {"colour", encodeWithQt(quarters, "jpeg", 95), quarters},
        {"grey", encodeWithQt(grey, "jpeg", 95), grey},
        {"cmyk", encodeCmykJpeg(quarters), quarters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QSize box : {QSize(), QSize(20, 20)}) {
            const DecodedPhoto photo = decodePhotoBytes(c.bytes, box);
            ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
            ASSERT_EQ(photo.image.size(), box.isEmpty() ? QSize(80, 60) : QSize(20, 15));
            const int w = photo.image.width(), h = photo.image.height();
            // The same quarter centre is probed in both pictures: (3, 1) is (15, 3) in the 20 x 15
            // result and (60, 15) in the 80 x 60 source. Taking the expected colour from the
            // source lets one loop serve grey as well as colour.
            for (const QPoint quarter : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)})
                EXPECT_TRUE(colourNear(photo.image, quarter.x() * w / 4, quarter.y() * h / 4,
                                       c.expected.pixelColor(quarter.x() * 20, quarter.y() * 15)));
        }
    }
}

TEST(PhotoDecoder, TinyPhotoDecodes)
{
    // One pixel is less than a JPEG block, and the 206 x 206 box must not enlarge it. The
    // tolerance of 8 leaves room for the rounding in JPEG's colour conversion.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(QColor(10, 200, 30));
    for (const char* format : {"png", "bmp", "jpeg"}) {
        SCOPED_TRACE(format);
        const DecodedPhoto photo =
            decodePhotoBytes(encodeWithQt(one, format, 100), QSize(206, 206));
        ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
        EXPECT_EQ(photo.image.size(), QSize(1, 1));
        EXPECT_TRUE(colourNear(photo.image, 0, 0, QColor(10, 200, 30), 8));
    }
}

}  // namespace
}  // namespace umbravue::imaging

namespace umbravue::imaging {
namespace {

TEST(PhotoDecoder, WholeJpegVariantsAreNotMistakenForCutOnes)
{
    using namespace testing;
    QByteArray progressive;
    {
        // The inner scope ends writer and buffer before the bytes in progressive are used.
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(quarterPhoto(400, 300)));
    }
    const QByteArray plain = encodeWithQt(quarterPhoto(400, 300), "jpeg", 90);
    // Several scans in one file, 100 zero bytes after the end of the image, and an added EXIF
    // block whose orientation 1 means no turn. Each is a complete photo, so looking only at the
    // last bytes would misjudge the second.
    for (const QByteArray& bytes :
         {progressive, plain + QByteArray(100, '\0'), withExifOrientation(plain, 1)}) {
        for (QSize box : {QSize(), QSize(100, 100)}) {  // decoded whole, and shrunk while decoded
            const DecodedPhoto photo = decodePhotoBytes(bytes, box);
            ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
            expectQuarters(photo.image);
        }
    }
}

}  // namespace
}  // namespace umbravue::imaging

namespace umbravue::imaging {
namespace {

TEST(PhotoDecoder, AnimatedGifGivesItsFirstFrame)
{
    // 2 x 1 pixels, palette red and blue; frame one all red, frame two all blue. The LZW data
    // are clear, index, index, end in 3-bit codes.
    const QByteArray gif =
        QByteArray("GIF89a") + QByteArray::fromHex("0200"
                                                   "0100"
                                                   "80"
                                                   "00"
                                                   "00"  // screen, 2-colour table
                                                   "FF0000"
                                                   "0000FF"
                                                   "2C"
                                                   "00000000"
                                                   "02000100"
                                                   "00"
                                                   "02"
                                                   "02040A"
                                                   "00"
                                                   "2C"
                                                   "00000000"
                                                   "02000100"
                                                   "00"
                                                   "02"
                                                   "024C0A"
                                                   "00"
                                                   "3B");
    const DecodedPhoto photo = decodePhotoBytes(gif);
    ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
    ASSERT_EQ(photo.image.size(), QSize(2, 1));
    // Compared exactly, as palette colours come through unchanged; frame two would show blue here.
    EXPECT_EQ(photo.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(photo.image.pixel(1, 0), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace umbravue::imaging
