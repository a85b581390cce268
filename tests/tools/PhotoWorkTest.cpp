/*
 * Runs the compress, convert and scale functions on real image files and checks both the returned
 * FileResult and what is left on disk. A test encodes a photo in memory, stores it with the
 * fixture's write(), passes that path and a target in the same folder to a tool, and decodes the
 * target with read(). The kind tells Written from Failed, which carries a reason text, and from
 * Skipped, which carries a passReason. An existing target is refused, so the cases of one test
 * need target names of their own.
 */
#include "tools/PhotoWork.h"

#include "base/SafeOutputFile.h"
#include "imaging/ImagingTestSupport.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace umbravue::tools {
namespace {

using imaging::EncoderId;
using imaging::testing::encodeWithQt;
using imaging::testing::quarterPhoto;
using imaging::testing::withExifOrientation;

// googletest builds a new fixture for each test, so each one starts with an empty folder, which
// QTemporaryDir deletes with the fixture.
struct PhotoWorkTest : ::testing::Test {
    QTemporaryDir dir;
    std::filesystem::path path(const char* name) const
    {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
    // The QFile is local, so it is flushed and closed before the caller can hand the path to a
    // tool. The check is an EXPECT because googletest's ASSERT macros do not compile in a function
    // that returns a value.
    std::filesystem::path write(const char* name, const QByteArray& bytes) const
    {
        QFile file(QString::fromStdString(path(name).native()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    static QImage read(const std::filesystem::path& file, QByteArray* format = nullptr)
    {
        QImageReader reader(QString::fromStdString(file.native()));
        reader.setDecideFormatFromContent(true);
        // This has to come before read(): once the image has been read, format() can return an
        // empty array.
        if (format) *format = reader.format();
        return reader.read();
    }
    // A photo with detail, so the quality shows in the size of the file.
    static QImage noisyPhoto(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // The pattern is computed, not random, so the encoder gets the same input on each run. At
        // x = 10, y = 20 red is 330 % 256 = 74, green is 200 and blue is 10 ^ 20 = 30.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        return image;
    }
};

// Two outputs of one source are compared, not fixed byte counts, which would depend on the JPEG
// library. A quality lost on the way to the encoder would give two equal files and fail here.
TEST_F(PhotoWorkTest, CompressEncodesJpegAtTheQuality)
{
    const auto source = write("beach.png", encodeWithQt(noisyPhoto(200, 150), "png"));
    ASSERT_EQ(compressPhoto(source, path("q0.jpg"), 0).kind, FileResult::Kind::Written);
    ASSERT_EQ(compressPhoto(source, path("q100.jpg"), 100).kind, FileResult::Kind::Written);
    QByteArray format;
    EXPECT_EQ(read(path("q0.jpg"), &format).size(), QSize(200, 150));
    EXPECT_EQ(format, "jpeg");
    EXPECT_LT(std::filesystem::file_size(path("q0.jpg")),
              std::filesystem::file_size(path("q100.jpg")) / 2);
}

// The orientation has to go into the pixels because the tag that describes it is dropped. Dropping
// the tag alone would leave the photo lying on its side; turning the pixels but keeping the tag
// would make a viewer turn it twice.
TEST_F(PhotoWorkTest, OutputsAreUprightAndCarryNoMetadata)
{
    // Orientation 6: stored 40 x 30, shown turned right as 30 x 40.
    const QByteArray turned = withExifOrientation(encodeWithQt(quarterPhoto(), "jpeg", 95), 6);
    const auto source = write("turned.jpg", turned);
    ASSERT_EQ(compressPhoto(source, path("out.jpg"), 90).kind, FileResult::Kind::Written);
    ASSERT_EQ(convertPhoto(source, path("out.webp"), EncoderId::Webp).kind,
              FileResult::Kind::Written);
    for (const char* name : {"out.jpg", "out.webp"}) {
        SCOPED_TRACE(name);
        QFile out(QString::fromStdString(path(name).native()));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        // JPEG's APP1 and WebP's chunks name their blocks so.
        for (const char* block : {"Exif", "EXIF", "XMP"})
            EXPECT_FALSE(bytes.contains(block)) << block;
        QImageReader plain(&out);
        // readAll() left the file at its end, and the reader decodes from the device's current
        // position.
        out.seek(0);
        plain.setAutoTransform(false);  // as stored: the pixels themselves are upright
        EXPECT_EQ(plain.read().size(), QSize(30, 40));
    }
}

TEST_F(PhotoWorkTest, ConvertWritesEachTargetFormat)
{
    const auto source = write("a.jpg", encodeWithQt(quarterPhoto(), "jpeg", 95));
    // The expected format is compared with the file's content, not its extension. The JPEG target
    // is b.jpg because a.jpg is the source, and a taken name would give Skipped.
    const struct {
        EncoderId encoder;
        const char* name;
        const char* format;
    } cases[] = {
        {EncoderId::Bmp, "a.bmp", "bmp"}, {EncoderId::Jpeg, "b.jpg", "jpeg"},
        {EncoderId::Gif, "a.gif", "gif"}, {EncoderId::Tiff, "a.tif", "tiff"},
        {EncoderId::Png, "a.png", "png"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(convertPhoto(source, path(c.name), c.encoder).kind, FileResult::Kind::Written)
            << c.name;
        QByteArray format;
        EXPECT_EQ(read(path(c.name), &format).size(), QSize(40, 30)) << c.name;
        EXPECT_EQ(format, c.format);
    }
}

TEST_F(PhotoWorkTest, FailuresLeaveNothingBehindAndSayWhy)
{
    const auto photo = write("a.png", encodeWithQt(quarterPhoto(), "png"));
    const auto broken = write("broken.png", QByteArray("not a photo at all"));
    const auto icon = write("i.ico", encodeWithQt(quarterPhoto(32, 32), "ico"));

    const FileResult undecodable = convertPhoto(broken, path("x.png"), EncoderId::Png);
    EXPECT_EQ(undecodable.kind, FileResult::Kind::Failed);
    EXPECT_FALSE(undecodable.reason.isEmpty());
    EXPECT_EQ(convertPhoto(photo, path("x.emf"), EncoderId::None).kind, FileResult::Kind::Failed);
    // Halving 32 x 32 gives 16 x 16, which is within the size limits, so the result is Failed for
    // want of an encoder and not Skipped for its size.
    EXPECT_EQ(scalePhotoByFactor(icon, path("i2.ico"), 2.0, EncoderId::None).kind,
              FileResult::Kind::Failed);
    {
        // The inner block ends the life of diskFull, so the taken-name case below runs without the
        // simulated error. The final loop then checks that the interrupted full.jpg left no
        // partial file.
        base::seams::FailWritesAfter diskFull(10);
        const FileResult full = compressPhoto(photo, path("full.jpg"), 70);
        EXPECT_EQ(full.kind, FileResult::Kind::Failed);
        // The system's error in the window's language.
        EXPECT_TRUE(full.reason.endsWith(QStringLiteral(": Нет места на диске")))
            << full.reason.toStdString();
    }
    // A name taken meanwhile is never replaced.
    write("taken.jpg", "mine");
    // A taken name gives Skipped, not Failed. The size is still the 4 bytes of "mine", so the old
    // file was not truncated either.
    const FileResult taken = compressPhoto(photo, path("taken.jpg"), 70);
    EXPECT_EQ(taken.kind, FileResult::Kind::Skipped);
    EXPECT_EQ(taken.passReason, PassReason::NameTaken);
    EXPECT_EQ(std::filesystem::file_size(path("taken.jpg")), 4U);

    for (const char* name : {"x.png", "x.emf", "i2.ico", "full.jpg"})
        EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
}

// WebP holds at most 16383 pixels a side. A photo beyond that fails with its reason, and
// nothing is written; one at the limit converts.
TEST_F(PhotoWorkTest, WebpOutputBeyondItsLongestSideFailsWithItsReasonAndWritesNothing)
{
    const auto flat = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return encodeWithQt(image, "png");
    };
    // 16384 is one pixel over the limit, once as width and once as height, so checking just one
    // side would not pass. 16383 catches a comparison that is off by one.
    const struct {
        const char* source;
        QSize size;
        bool fits;
    } cases[] = {
        {"wide.png", {16384, 1}, false},
        {"tall.png", {2, 16384}, false},
        {"limit.png", {16383, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto source = write(c.source, flat(c.size.width(), c.size.height()));
        const auto target = path((std::string(c.source) + ".webp").c_str());
        const FileResult result = convertPhoto(source, target, EncoderId::Webp);
        if (c.fits) {
            ASSERT_EQ(result.kind, FileResult::Kind::Written) << result.reason.toStdString();
            QByteArray format;
            EXPECT_EQ(read(target, &format).size(), c.size);
            EXPECT_EQ(format, "webp");
            continue;
        }
        EXPECT_EQ(result.kind, FileResult::Kind::Failed);
        EXPECT_EQ(result.reason,
                  QStringLiteral("Изображение слишком велико для WebP: %1 × %2 пикселей (не "
                                 "больше 16383 по стороне)")
                      .arg(c.size.width())
                      .arg(c.size.height()));
        EXPECT_FALSE(std::filesystem::exists(target));
    }

    // The scale tool's factor mode keeps a WebP photo a WebP: enlarged past the limit, it
    // fails the same way.
    const auto webp = path("scale.webp");
    ASSERT_EQ(convertPhoto(write("scale.png", flat(10000, 20)), webp, EncoderId::Webp).kind,
              FileResult::Kind::Written);
    // The factor divides, so 0.5 gives 10000 / 0.5 = 20000 by 20 / 0.5 = 40. The source is within
    // WebP's limit, so the check has to use the size after scaling.
    const FileResult enlarged =
        scalePhotoByFactor(webp, path("enlarged.webp"), 0.5, EncoderId::Webp);
    EXPECT_EQ(enlarged.kind, FileResult::Kind::Failed);
    EXPECT_EQ(enlarged.reason, QStringLiteral("Изображение слишком велико для WebP: 20000 × 40 "
                                              "пикселей (не больше 16383 по стороне)"));
    // The same source scaled to 5000 x 10 is written, so the failure above comes from the enlarged
    // size alone.
    EXPECT_EQ(scalePhotoByFactor(webp, path("halved.webp"), 2.0, EncoderId::Webp).kind,
              FileResult::Kind::Written);

    // Nothing but the sources and the photos written: no fragment of a failed one.
    std::vector<std::string> names;
    // Listing the folder also finds files under names the test does not know, which exists() on
    // the targets would miss. The iterator's order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(path("")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"halved.webp", "limit.png", "limit.png.webp",
                                               "scale.png", "scale.webp", "tall.png", "wide.png"}));
}

TEST_F(PhotoWorkTest, ScaleComesOutAtExactlyTheSize)
{
    const auto jpeg = write("big.jpg", encodeWithQt(noisyPhoto(1001, 1000), "jpeg", 90));
    const auto png = write("big.png", encodeWithQt(quarterPhoto(300, 200), "png"));
    const struct {
        std::filesystem::path source;
        const char* name;
        QSize size;
    } cases[] = {
        {jpeg, "j1.jpg", {400, 400}},  // shrunk while decoded
        {jpeg, "j2.jpg", {123, 45}},   // out of proportion
        {png, "p1.png", {600, 400}},   // enlarged
        {png, "p2.png", {10, 10}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(scalePhotoToSize(c.source, path(c.name), c.size, EncoderId::Png).kind,
                  FileResult::Kind::Written)
            << c.name;
        EXPECT_EQ(read(path(c.name)).size(), c.size) << c.name;
    }
    // Colours survive the shrink: the red quarter stays red.
    const QImage small = read(path("p2.png"));
    // At 10 x 10 each quarter is 5 x 5 pixels, so pixel (1, 1) lies inside the first one. The
    // thresholds allow some blending but fail if red and blue are swapped.
    EXPECT_GT(qRed(small.pixel(1, 1)), 200);
    EXPECT_LT(qBlue(small.pixel(1, 1)), 60);
}

// WebP and JPEG XL photos, as libwebp's and libjxl's encoders write them, are read by every
// tool: compressed to JPEG, and scaled into each output format.
TEST_F(PhotoWorkTest, TodaysFormatsAreCompressedAndScaled)
{
    using imaging::testing::convertWithProgram;
    const QByteArray png = encodeWithQt(quarterPhoto(400, 300), "png");
    // Each format comes once lossy, the default of both programs for a PNG, and once lossless,
    // through -lossless or a distance of 0. The stems a to d differ, so the outputs named after
    // them do not collide.
    const struct {
        const char* name;
        QByteArray bytes;
    } sources[] = {
        {"a.webp", convertWithProgram("cwebp", png, "a.png", "a.webp", {"{in}", "-o", "{out}"})},
        {"b.webp",
         convertWithProgram("cwebp", png, "a.png", "b.webp", {"-lossless", "{in}", "-o", "{out}"})},
        {"c.jxl", convertWithProgram("cjxl", png, "a.png", "c.jxl", {"{in}", "{out}"})},
        {"d.jxl", convertWithProgram("cjxl", png, "a.png", "d.jxl", {"{in}", "{out}", "-d", "0"})},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        // Stops here if the encoder program gave no bytes; an empty source would otherwise look
        // like a failure of compressPhoto.
        ASSERT_FALSE(s.bytes.isEmpty());
        const auto source = write(s.name, s.bytes);
        const std::string stem = std::filesystem::path(s.name).stem().string();
        const auto compressed = path((stem + "-compressed.jpg").c_str());
        ASSERT_EQ(compressPhoto(source, compressed, 90).kind, FileResult::Kind::Written);
        QByteArray format;
        const QImage jpeg = read(compressed, &format);
        EXPECT_EQ(format, "jpeg");
        ASSERT_EQ(jpeg.size(), QSize(400, 300));
        imaging::testing::expectQuarters(jpeg);

        const auto scaled = path((stem + "-scaled.png").c_str());
        ASSERT_EQ(scalePhotoToSize(source, scaled, QSize(200, 150), EncoderId::Png).kind,
                  FileResult::Kind::Written);
        const QImage small = read(scaled);
        ASSERT_EQ(small.size(), QSize(200, 150));
        imaging::testing::expectQuarters(small);
    }
}

// Both sides are divided and rounded: 100 / 4.5 = 22.2 and 40 / 4.5 = 8.9 give 22 x 9, and 9 is
// under the minimum of 10. Such a photo is Skipped, not Failed, and passReason says why.
TEST_F(PhotoWorkTest, ScaleByFactorPassesOverSizesOutOfRange)
{
    const auto source = write("a.tiff", encodeWithQt(quarterPhoto(100, 40), "tiff"));
    const struct {
        double factor;
        FileResult::Kind kind;
        QSize size;
    } cases[] = {
        {2.5, FileResult::Kind::Written, {40, 16}},
        {0.5, FileResult::Kind::Written, {200, 80}},
        {4.5, FileResult::Kind::Skipped, {}},   // 22 x 9
        {1e-4, FileResult::Kind::Skipped, {}},  // 1000000 wide
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each case a new name; with a shared one the second case would be
        // Skipped as taken.
        const auto target = path(("out" + std::to_string(n++) + ".tiff").c_str());
        const FileResult result = scalePhotoByFactor(source, target, c.factor, EncoderId::Tiff);
        EXPECT_EQ(result.kind, c.kind) << c.factor;
        if (c.kind == FileResult::Kind::Skipped) {
            EXPECT_EQ(result.passReason, PassReason::SizeOutOfRange) << c.factor;
        }
        if (c.kind == FileResult::Kind::Written) {
            QByteArray format;
            EXPECT_EQ(read(target, &format).size(), c.size);
            EXPECT_EQ(format, "tiff");
        }
    }
}

}  // namespace
}  // namespace umbravue::tools
