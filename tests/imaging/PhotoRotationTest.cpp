#include "ImagingTestSupport.h"

#include "base/SafeOutputFile.h"
#include "imaging/LosslessJpegTurn.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/PhotoRotation.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace umbravue::imaging {
namespace {

using namespace testing;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colours at the centres of the four quarters: top-left, top-right, bottom-left,
// bottom-right.
void expectCorners(const QImage& image, QColor tl, QColor tr, QColor bl, QColor br)
{
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(colourNear(image, w / 4, h / 4, tl));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, h / 4, tr));
    EXPECT_TRUE(colourNear(image, w / 4, 3 * h / 4, bl));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, 3 * h / 4, br));
}

QString writePhoto(const QTemporaryDir& dir, const QString& name, const QImage& image,
                   const QString& mime)
{
    EncoderId encoder = EncoderId::None;
    findImageEncoder(mime, encoder);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(savePhoto(image, path, encoder).ok()) << name.toStdString();
    return path;
}

TEST(RotationMimeType, TurnsOnlyTheExtensionsOfTheTable)
{
    const struct {
        const char* extension;
        const char* mime;  // nullptr: not turned
    } cases[] = {
        {".jpg", "image/jpeg"}, {".JPEG", "image/jpeg"}, {".bmp", "image/bmp"},
        {".png", "image/png"},  {".Tif", "image/tiff"},  {".gif", "image/gif"},
        {".tiff", nullptr},     {".jpe", nullptr},       {".jfif", nullptr},
        {".dib", nullptr},      {".rle", nullptr},       {".ico", nullptr},
        {".emf", nullptr},      {".wmf", nullptr},       {".jpa", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto mime = rotationMimeType(QString::fromLatin1(c.extension));
        if (c.mime)
            EXPECT_EQ(mime, QString::fromLatin1(c.mime)) << c.extension;
        else
            EXPECT_FALSE(mime.has_value()) << c.extension;
    }
}

TEST(RotationRefusal, TodaysFormatsAreRefusedWithAMessageAndTheClassicOnesAreNot)
{
    const QString refused =
        QStringLiteral("Фото этого формата не поворачивается без потери качества.");
    for (const char* extension : {".heic", ".HEIF", ".avif", ".jxl", ".webp", ".WebP", ".dng",
                                  ".cr2", ".cr3", ".nef", ".arw", ".orf", ".rw2", ".raf"}) {
        SCOPED_TRACE(extension);
        EXPECT_EQ(rotationRefusal(QString::fromLatin1(extension)), refused);
        EXPECT_FALSE(rotationMimeType(QString::fromLatin1(extension)));
    }
    // The classic ones are turned or, outside the table, passed over without a word.
    for (const char* extension : {".jpg", ".png", ".tiff", ".ico", ".wmf", ".jpa", ""})
        EXPECT_FALSE(rotationRefusal(QString::fromLatin1(extension))) << extension;
}

TEST(RotatePhotoFile, TurnsEachFormatRightAndLeft)
{
    QTemporaryDir dir;
    const QImage photo = quarterPhoto(400, 300);
    for (const char* extension : {".jpg", ".jpeg", ".bmp", ".png", ".tif", ".gif"}) {
        SCOPED_TRACE(extension);
        const QString mime = *rotationMimeType(QString::fromLatin1(extension));
        const QString right = writePhoto(dir, QStringLiteral("right") + extension, photo, mime);
        const QString left = writePhoto(dir, QStringLiteral("left") + extension, photo, mime);

        EXPECT_NE(rotatePhotoFile(right, RotateDirection::Right, mime), RotateOutcome::NotTurned);
        const DecodedPhoto turnedRight = decodePhotoFile(right);
        ASSERT_EQ(turnedRight.image.size(), QSize(300, 400));
        expectCorners(turnedRight.image, Qt::blue, Qt::red, Qt::white, Qt::green);

        EXPECT_NE(rotatePhotoFile(left, RotateDirection::Left, mime), RotateOutcome::NotTurned);
        const DecodedPhoto turnedLeft = decodePhotoFile(left);
        ASSERT_EQ(turnedLeft.image.size(), QSize(300, 400));
        expectCorners(turnedLeft.image, Qt::green, Qt::white, Qt::red, Qt::blue);
    }
}

TEST(RotatePhotoFile, JpegOfWholeBlocksTurnsLosslesslyAndBackToTheSamePixels)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encodeWithQt(quarterPhoto(400, 304), "jpeg", 80);
    const QString path = writeFile(dir, QStringLiteral("photo.jpg"), jpeg);
    const QImage before = decodePhotoFile(path).image;

    EXPECT_EQ(rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg")),
              RotateOutcome::TurnedLosslessly);
    EXPECT_EQ(decodePhotoFile(path).image.size(), QSize(304, 400));
    EXPECT_EQ(rotatePhotoFile(path, RotateDirection::Left, QStringLiteral("image/jpeg")),
              RotateOutcome::TurnedLosslessly);
    const QImage after = decodePhotoFile(path).image;
    EXPECT_EQ(after, before);
}

TEST(RotatePhotoFile, ExifOrientationIsFoldedIntoTheTurnAndDropped)
{
    QTemporaryDir dir;
    // Stored sideways with orientation 6: shown as the quarter photo turned right.
    const QByteArray stored = withExifOrientation(encodeWithQt(quarterPhoto(400, 304), "jpeg"), 6);
    for (bool wholeBlocks : {true, false}) {
        SCOPED_TRACE(wholeBlocks ? "lossless" : "decoded");
        const QByteArray bytes =
            wholeBlocks ? stored
                        : withExifOrientation(encodeWithQt(quarterPhoto(400, 300), "jpeg"), 6);
        const QString path = writeFile(dir, QStringLiteral("exif.jpg"), bytes);
        const QSize shown = decodePhotoFile(path).fullSize;

        const RotateOutcome outcome =
            rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg"));
        EXPECT_EQ(outcome, wholeBlocks ? RotateOutcome::TurnedLosslessly : RotateOutcome::Turned);
        const DecodedPhoto turned = decodePhotoFile(path);
        // Shown turned right twice from the stored picture: upside down, no EXIF left.
        EXPECT_EQ(turned.image.size(), shown.transposed());
        expectCorners(turned.image, Qt::white, Qt::blue, Qt::green, Qt::red);
        EXPECT_FALSE(readAll(path).contains("Exif"));
    }
}

TEST(RotatePhotoFile, LeavesThePhotoAsItWasWhenItCannotTurnIt)
{
    QTemporaryDir dir;
    const QImage photo = quarterPhoto(400, 300);
    const QString png = writePhoto(dir, QStringLiteral("photo.png"), photo, "image/png");
    const QByteArray original = readAll(png);

    {  // the write breaks half-way
        base::seams::FailWritesAfter diskFull(100);
        EXPECT_EQ(rotatePhotoFile(png, RotateDirection::Right, "image/png"),
                  RotateOutcome::NotTurned);
    }
    EXPECT_EQ(readAll(png), original);

    ::chmod(QFile::encodeName(png).constData(), 0444);  // read-only
    EXPECT_EQ(rotatePhotoFile(png, RotateDirection::Right, "image/png"), RotateOutcome::NotTurned);
    EXPECT_EQ(readAll(png), original);

    const QString junk = writeFile(dir, QStringLiteral("junk.png"), QByteArray(500, 'x'));
    EXPECT_EQ(rotatePhotoFile(junk, RotateDirection::Left, "image/png"), RotateOutcome::NotTurned);
    EXPECT_EQ(readAll(junk), QByteArray(500, 'x'));

    EXPECT_EQ(rotatePhotoFile(dir.filePath("missing.png"), RotateDirection::Left, "image/png"),
              RotateOutcome::NotTurned);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.png")));
}

TEST(RotatePhotoFile, KeepsThePhotosPermissions)
{
    QTemporaryDir dir;
    const QString path = writePhoto(dir, QStringLiteral("photo.bmp"), quarterPhoto(40, 30),
                                    QStringLiteral("image/bmp"));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_EQ(rotatePhotoFile(path, RotateDirection::Right, "image/bmp"), RotateOutcome::Turned);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(PlaneSymmetry, FourQuarterTurnsAndTwoMirrorsGiveBackTheStart)
{
    PlaneSymmetry s;
    for (int i = 0; i < 4; ++i) s = thenApply(s, QuarterTurnRight);
    EXPECT_EQ(s, PlaneSymmetry{});
    EXPECT_EQ(thenApply(QuarterTurnRight, QuarterTurnLeft), PlaneSymmetry{});
    EXPECT_EQ(thenApply(MirrorLeftRight, MirrorLeftRight), PlaneSymmetry{});
    // Mirror, then a quarter turn right, is the transverse flip.
    EXPECT_EQ(thenApply(MirrorLeftRight, QuarterTurnRight), (PlaneSymmetry{0, -1, -1, 0}));
}

}  // namespace
}  // namespace umbravue::imaging
