/*
 * Encodes made-up pictures, reads them back with the project's own decoder and compares pixels, so
 * that encoder and decoder are checked as a pair. The lookups a save rests on are tested first:
 * extension to format, then MIME type to the encoder identifier that savePhoto and encodePhoto
 * take along with an optional quality. Pictures go either to memory, where size and colour error
 * are measured, or to a temporary folder, where a failed save must leave the old contents or
 * nothing at all. No test relies on files written by another.
 */
#include "ImagingTestSupport.h"

#include "base/SafeOutputFile.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/PhotoFormatTable.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace umbravue::imaging {
namespace {

using namespace testing;

// Several spellings fold into one canonical name, and letter case does not matter: ".JPEG", ".jpe"
// and ".jfif" all give "jpg" and "image/jpeg".
TEST(PhotoFormatTable, MapsEveryExtensionAsTheToolsExpect)
{
    struct Row {
        const char* extension;
        const char* canonical;
        const char* mime;
    };
    const Row rows[] = {
        {".bmp", "bmp", "image/bmp"},
        {".DIB", "bmp", "image/bmp"},
        {".rle", "bmp", "image/bmp"},
        {".jpg", "jpg", "image/jpeg"},
        {".JPEG", "jpg", "image/jpeg"},
        {".jpe", "jpg", "image/jpeg"},
        {".jfif", "jpg", "image/jpeg"},
        {".Gif", "gif", "image/gif"},
        {".tif", "tif", "image/tiff"},
        {".tiff", "tif", "image/tiff"},
        {".png", "png", "image/png"},
        {".emf", "emf", ""},
        {".wmf", "wmf", ""},
        {".ico", "ico", ""},
        {".WebP", "webp", "image/webp"},
        {".heic", "heic", ""},
        {".avif", "avif", ""},
        {".jxl", "jxl", ""},
        {".DNG", "dng", ""},
        {".raf", "raf", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        const auto format = findPhotoFormat(QString::fromLatin1(row.extension));
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(format->canonical, QLatin1String(row.canonical));
        EXPECT_EQ(format->mimeType, QLatin1String(row.mime));
    }
    // The rows above number 20, so the size check also guards the entries that have no row. Adding
    // or removing an entry means changing this number too.
    EXPECT_EQ(photoFormatTable().size(), 27);
    // A key must match whole and with its dot: "jpg" is not found though ".jpg" is, and ".jp"
    // shows that the beginning of a known extension is not enough.
    for (const char* absent : {".jpa", ".zelt", "jpg", "", ".jp"})
        EXPECT_FALSE(findPhotoFormat(QString::fromLatin1(absent)).has_value()) << absent;
    // Only ASCII capitals are made small.
    EXPECT_FALSE(findPhotoFormat(QStringLiteral(".\u0130co")).has_value());
}

// The lookup answers in two ways, by the returned index and by the identifier written through its
// second argument. Unlike extensions, MIME types are matched with their case, and a trailing space
// is enough to miss.
TEST(FindImageEncoder, MatchesMimeTypesExactly)
{
    struct Case {
        const char* mime;
        int index;
        EncoderId id;
    };
    const Case found[] = {
        {"image/bmp", 0, EncoderId::Bmp}, {"image/jpeg", 1, EncoderId::Jpeg},
        {"image/gif", 2, EncoderId::Gif}, {"image/tiff", 3, EncoderId::Tiff},
        {"image/png", 4, EncoderId::Png}, {"image/webp", 5, EncoderId::Webp},
    };
    for (const Case& c : found) {
        // Starts from None in each round, so an identifier left over from the previous case cannot
        // pass for a found one.
        EncoderId id = EncoderId::None;
        EXPECT_EQ(findImageEncoder(QString::fromLatin1(c.mime), id), c.index) << c.mime;
        EXPECT_EQ(id, c.id) << c.mime;
        // The way back must give the same text, which keeps the two directions of the mapping in
        // step.
        EXPECT_EQ(encoderMimeType(id), QLatin1String(c.mime));
    }
    for (const char* missing : {"image/JPEG", "image/jpg", "image/x-icon", "", "image/png "}) {
        // Png is a real encoder, so a lookup that reset the identifier on failure, even to None,
        // would be noticed.
        EncoderId id = EncoderId::Png;
        EXPECT_EQ(findImageEncoder(QString::fromLatin1(missing), id), -1) << missing;
        EXPECT_EQ(id, EncoderId::Png) << "identifier must stay untouched";
    }
}

TEST(PhotoEncoder, EveryEncoderWritesAFileThatDecodesAgain)
{
    QTemporaryDir dir;
    struct Case {
        EncoderId id;
        const char* name;
        // How far a colour may stray after the round trip. JPEG and WebP lose detail at the
        // default quality used here; GIF can be held to 0 because the flat quarters need very few
        // palette entries.
        int tolerance;
    };
    const Case cases[] = {
        {EncoderId::Bmp, "out.bmp", 0}, {EncoderId::Jpeg, "out.jpg", 24},
        {EncoderId::Gif, "out.gif", 0}, {EncoderId::Tiff, "out.tif", 0},
        {EncoderId::Png, "out.png", 0}, {EncoderId::Webp, "out.webp", 24},
    };
    const QImage photo = quarterPhoto(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const SaveStatus status = savePhoto(photo, path, c.id);
        ASSERT_TRUE(status.ok()) << status.error.toStdString();
        const DecodedPhoto back = decodePhotoFile(path);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        EXPECT_EQ(back.image.size(), photo.size());
        expectQuarters(back.image, c.tolerance);
    }
}

// A photo with thousands of colours: smooth gradients and noise.
QImage richPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run, so the error limits and size comparisons of
    // the tests below are repeatable.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(16));
            // One noise value is added to both red and blue. The mask wraps a red that grows past
            // 255: at width 120, x = 119 gives 252, and noise 15 makes 267, stored as 11. This
            // puts hard jumps near the right edge besides the smooth gradient.
            image.setPixel(x, y,
                           qRgb((x * 255 / width + noise) & 255, (y * 255 / height) & 255,
                                ((x + y) * 128 / (width + height) + noise) & 255));
        }
    return image;
}

TEST(PhotoEncoder, GifOfARichPhotoStaysWithinPaletteError)
{
    const QImage photo = richPhoto(120, 90);
    QByteArray bytes;
    ASSERT_TRUE(encodePhoto(photo, EncoderId::Gif, std::nullopt, &bytes).ok());
    const DecodedPhoto back = decodePhotoBytes(bytes);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    ASSERT_EQ(back.image.size(), photo.size());
    // Dithering keeps the average colour of every 8 x 8 block near the original's; the
    // median-cut palette of giflib reaches the extremes of a channel only roughly.
    int worstBlock = 0;
    // Only whole blocks are compared: 120 x 90 pixels give 15 x 11 blocks, and the last two rows
    // are left to the per-pixel mean below.
    for (int by = 0; by + 8 <= photo.height(); by += 8)
        for (int bx = 0; bx + 8 <= photo.width(); bx += 8) {
            // The first index is 0 for the source and 1 for the decoded picture, the second is the
            // channel. The sums must start at zero for each block.
            long sum[2][3] = {};
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const QRgb pixels[2] = {photo.pixel(x, y), back.image.pixel(x, y)};
                    for (int i = 0; i < 2; ++i) {
                        sum[i][0] += qRed(pixels[i]);
                        sum[i][1] += qGreen(pixels[i]);
                        sum[i][2] += qBlue(pixels[i]);
                    }
                }
            // Each sum covers 64 pixels, so dividing the difference by 64 gives the shift of the
            // block's average. The division drops the fraction: a difference of 1599 still counts
            // as 24 and passes, 1600 counts as 25 and fails.
            for (int c = 0; c < 3; ++c)
                worstBlock = std::max(worstBlock, int(std::abs(sum[0][c] - sum[1][c]) / 64));
        }
    EXPECT_LE(worstBlock, 24);
    long totalError = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const QRgb a = photo.pixel(x, y), b = back.image.pixel(x, y);
            totalError += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    // The mean is taken per channel, over 120 * 90 * 3 = 32400 samples, so the limit of 10 allows
    // a total error of 324000. Unlike the block averages, it also counts the dithering noise of
    // single pixels.
    const double meanError = double(totalError) / (3.0 * photo.width() * photo.height());
    EXPECT_LE(meanError, 10.0);
    // The measured values go into the test report even when a limit above is broken, since
    // EXPECT_LE does not leave the test.
    RecordProperty("gif_mean_error", std::to_string(meanError));
    RecordProperty("gif_worst_block", std::to_string(worstBlock));
}

TEST(PhotoEncoder, GifKeepsTransparency)
{
    // The conversion guarantees an alpha channel; in a format without one, the transparent pixel
    // set next would be stored as opaque.
    QImage photo = quarterPhoto(20, 20).convertToFormat(QImage::Format_ARGB32);
    photo.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QByteArray bytes;
    ASSERT_TRUE(encodePhoto(photo, EncoderId::Gif, std::nullopt, &bytes).ok());
    const DecodedPhoto back = decodePhotoBytes(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(qAlpha(back.image.pixel(0, 0)), 0);
    // The neighbour must stay fully opaque and exactly red: qRgb sets alpha to 255, so
    // transparency that spread beyond the one pixel would fail here.
    EXPECT_EQ(back.image.pixel(1, 1), qRgb(255, 0, 0));
}

// Quality 0 is a real setting and not a sign for "unset"; the default is asked for with
// std::nullopt. The noisy photo gives the quality setting enough detail to discard for the sizes
// to differ clearly.
TEST(PhotoEncoder, JpegQualityZeroIsSmallerThanHundredAndDefaultIsBetween)
{
    const QImage photo = richPhoto(200, 150);
    QByteArray low, high, byDefault;
    ASSERT_TRUE(encodePhoto(photo, EncoderId::Jpeg, 0, &low).ok());
    ASSERT_TRUE(encodePhoto(photo, EncoderId::Jpeg, 100, &high).ok());
    ASSERT_TRUE(encodePhoto(photo, EncoderId::Jpeg, std::nullopt, &byDefault).ok());
    EXPECT_LT(low.size(), high.size());
    EXPECT_LT(low.size(), byDefault.size());
    EXPECT_LT(byDefault.size(), high.size());
}

TEST(PhotoEncoder, FailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QImage photo = quarterPhoto();
    struct Case {
        const char* name;
        EncoderId id;
        std::optional<int> quality;
        QImage image;
        SaveStatus::Code code;
    };
    // The WebP pictures are never filled with pixels, because their size alone, one past the limit
    // on either side, decides the result. The last case names a folder that does not exist, which
    // a save must report and not create.
    const Case cases[] = {
        {"none.emf", EncoderId::None, std::nullopt, photo, SaveStatus::Code::NoEncoder},
        {"q101.jpg", EncoderId::Jpeg, 101, photo, SaveStatus::Code::InvalidParameter},
        {"qneg.jpg", EncoderId::Jpeg, -1, photo, SaveStatus::Code::InvalidParameter},
        {"empty.png", EncoderId::Png, std::nullopt, QImage(), SaveStatus::Code::EmptyImage},
        // WebP holds at most 16383 pixels a side.
        {"wide.webp", EncoderId::Webp, std::nullopt, QImage(16384, 1, QImage::Format_RGB32),
         SaveStatus::Code::TooLarge},
        {"tall.webp", EncoderId::Webp, 100, QImage(1, 16384, QImage::Format_RGB32),
         SaveStatus::Code::TooLarge},
        {"no-folder/x.png", EncoderId::Png, std::nullopt, photo, SaveStatus::Code::WriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveStatus status = savePhoto(c.image, dir.filePath(c.name), c.id, c.quality);
        EXPECT_EQ(status.code, c.code);
        EXPECT_FALSE(status.error.isEmpty());
    }
    // Checked once after all the cases, so a file left by any of them shows up. Folders are listed
    // too, which would reveal a created "no-folder"; "." and ".." must be left out or the list
    // would never be empty.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(PhotoEncoder, WriteBreakingHalfWayKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "kept.png", "old contents");
    {
        // The braces bound the life of this object, so writes fail during the save but the checks
        // below run without it.
        base::seams::FailWritesAfter failAfter(10);
        const SaveStatus status = savePhoto(quarterPhoto(), path, EncoderId::Png);
        EXPECT_EQ(status.code, SaveStatus::Code::WriteFailed);
        EXPECT_FALSE(status.error.isEmpty());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old contents"));
    // A count of one means that the broken save left no second, half-written file beside the old
    // one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(PhotoEncoder, ReplacesOrRefusesAnExistingFileAsAsked)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "there.bmp", "old");
    const SaveStatus refused =
        savePhoto(quarterPhoto(), path, EncoderId::Bmp, std::nullopt, base::ExistingTarget::Refuse);
    EXPECT_EQ(refused.code, SaveStatus::Code::TargetExists);
    // The file still holds "old", which is no picture, so a failed decode here shows that the
    // refused save wrote nothing. The next save leaves out the last argument and replaces the
    // file, which is the default.
    EXPECT_FALSE(decodePhotoFile(path).ok());
    ASSERT_TRUE(savePhoto(quarterPhoto(), path, EncoderId::Bmp).ok());
    EXPECT_TRUE(decodePhotoFile(path).ok());
}

}  // namespace
}  // namespace umbravue::imaging
