/*
 * Turns photo files in place by a quarter and checks the pixels, the reported outcome and what
 * happens to the file when a turn is refused or fails. The path runs from extension or contents to
 * a MIME type or a refusal, and from there to rotatePhotoFile, which tells a lossless turn from
 * one that decodes and encodes again. JPEG and WebP get the closest look, as they can be turned
 * without loss and may carry an EXIF orientation. WebP results are read by ImageMagick instead of
 * the project's decoder, so that a mistake shared by decoder and turn cannot hide.
 */
#include "ImagingTestSupport.h"

#include "base/SafeOutputFile.h"
#include "imaging/LosslessJpegTurn.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/PhotoRotation.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

namespace umbravue::imaging {
namespace {

using namespace testing;

// A file that cannot be opened reads as empty, so a comparison with known, non-empty contents
// fails in the test instead of needing a check at each call.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colours at the centres of the four quarters: top-left, top-right, bottom-left,
// bottom-right.
void expectCorners(const QImage& image, QColor tl, QColor tr, QColor bl, QColor br)
{
    // Sampling the middle of each quarter keeps clear of the borders, where lossy formats blend
    // colours. For a 300 x 400 picture the points are (75, 100), (225, 100), (75, 300) and (225,
    // 300).
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(colourNear(image, w / 4, h / 4, tl));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, h / 4, tr));
    EXPECT_TRUE(colourNear(image, w / 4, 3 * h / 4, bl));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, 3 * h / 4, br));
}

QString writePhoto(const QTemporaryDir& dir, const QString& name, const QImage& image,
                   const QString& mime)
{
    // The MIME type picks the encoder, not the file name. An unknown type leaves None, which
    // savePhoto turns down, so a wrong type fails the expectation below; the path is returned all
    // the same.
    EncoderId encoder = EncoderId::None;
    findImageEncoder(mime, encoder);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(savePhoto(image, path, encoder).ok()) << name.toStdString();
    return path;
}

// This table is narrower than the one for reading photos: ".tiff" and ".jpe" are known formats
// there but get no MIME type for turning here. Letter case is again ignored.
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
        // An empty optional is unequal to any string, so the first branch also fails when no MIME
        // type came back.
        if (c.mime)
            EXPECT_EQ(mime, QString::fromLatin1(c.mime)) << c.extension;
        else
            EXPECT_FALSE(mime.has_value()) << c.extension;
    }
}

TEST(RotationRefusal, TodaysFormatsAreRefusedWithAMessageAndTheClassicOnesAreNot)
{
    // The text is compared word for word, so a change of the message must be made here as well.
    // The refusal of ".webp" in this test rests on the extension alone; rotationPlan looks into
    // the file and can still allow it.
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
        // Dereferenced without a check, which holds because all six extensions are in the table
        // tested above.
        const QString mime = *rotationMimeType(QString::fromLatin1(extension));
        const QString right = writePhoto(dir, QStringLiteral("right") + extension, photo, mime);
        // Each direction gets a file of its own, so both turns start from the unturned photo and
        // the second does not undo the first.
        const QString left = writePhoto(dir, QStringLiteral("left") + extension, photo, mime);

        // Either kind of success will do, since the formats differ in how they can be turned; the
        // exact outcome is checked in later tests.
        EXPECT_NE(rotatePhotoFile(right, RotateDirection::Right, mime), RotateOutcome::NotTurned);
        const DecodedPhoto turnedRight = decodePhotoFile(right);
        ASSERT_EQ(turnedRight.image.size(), QSize(300, 400));
        // The photo starts as red, green over blue, white. A turn to the right moves the
        // bottom-left quarter to the top left, hence blue first, then red, with white and green
        // below.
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
    // Both sides are multiples of 16 (25 and 19 times), so the picture divides into whole JPEG
    // blocks with no cut-off strip at an edge, which a lossless turn needs.
    const QByteArray jpeg = encodeWithQt(quarterPhoto(400, 304), "jpeg", 80);
    const QString path = writeFile(dir, QStringLiteral("photo.jpg"), jpeg);
    // The reference is the decoded JPEG and not the source picture, because the first encoding has
    // already changed pixels.
    const QImage before = decodePhotoFile(path).image;

    EXPECT_EQ(rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg")),
              RotateOutcome::TurnedLosslessly);
    EXPECT_EQ(decodePhotoFile(path).image.size(), QSize(304, 400));
    EXPECT_EQ(rotatePhotoFile(path, RotateDirection::Left, QStringLiteral("image/jpeg")),
              RotateOutcome::TurnedLosslessly);
    const QImage after = decodePhotoFile(path).image;
    // Exact equality after two turns rules out a hidden decode and encode, which would normally
    // shift some values at each pass.
    EXPECT_EQ(after, before);
}

TEST(RotatePhotoFile, ExifOrientationIsFoldedIntoTheTurnAndDropped)
{
    QTemporaryDir dir;
    // Stored sideways with orientation 6: shown as the quarter photo turned right.
    const QByteArray stored = withExifOrientation(encodeWithQt(quarterPhoto(400, 304), "jpeg"), 6);
    // The same photo is tried at two heights: 304 is 19 blocks of 16, while 300 is 18.75 and so
    // has to be decoded and encoded again. Both ways must treat the orientation alike.
    for (bool wholeBlocks : {true, false}) {
        SCOPED_TRACE(wholeBlocks ? "lossless" : "decoded");
        const QByteArray bytes =
            wholeBlocks ? stored
                        : withExifOrientation(encodeWithQt(quarterPhoto(400, 300), "jpeg"), 6);
        const QString path = writeFile(dir, QStringLiteral("exif.jpg"), bytes);
        // The size is that of the photo as shown, with the orientation applied: stored 400 x 304
        // is shown as 304 x 400, and one more turn makes it 400 x 304 again.
        const QSize shown = decodePhotoFile(path).fullSize;

        const RotateOutcome outcome =
            rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg"));
        EXPECT_EQ(outcome, wholeBlocks ? RotateOutcome::TurnedLosslessly : RotateOutcome::Turned);
        const DecodedPhoto turned = decodePhotoFile(path);
        // Shown turned right twice from the stored picture: upside down, no EXIF left.
        EXPECT_EQ(turned.image.size(), shown.transposed());
        expectCorners(turned.image, Qt::white, Qt::blue, Qt::green, Qt::red);
        // The orientation is now in the pixels themselves. Were the tag still there, a viewer
        // would apply it once more and show the photo wrongly turned.
        EXPECT_FALSE(readAll(path).contains("Exif"));
    }
}

TEST(RotatePhotoFile, LeavesThePhotoAsItWasWhenItCannotTurnIt)
{
    QTemporaryDir dir;
    const QImage photo = quarterPhoto(400, 300);
    const QString png = writePhoto(dir, QStringLiteral("photo.png"), photo, "image/png");
    // Read before the first attempt, so the two failures below are both measured against the
    // untouched file.
    const QByteArray original = readAll(png);

    {  // the write breaks half-way
        // Lives only to the closing brace, so the later failures come from their own causes and
        // not from this one.
        base::seams::FailWritesAfter diskFull(100);
        EXPECT_EQ(rotatePhotoFile(png, RotateDirection::Right, "image/png"),
                  RotateOutcome::NotTurned);
    }
    EXPECT_EQ(readAll(png), original);

    ::chmod(QFile::encodeName(png).constData(), 0444);  // read-only
    EXPECT_EQ(rotatePhotoFile(png, RotateDirection::Right, "image/png"), RotateOutcome::NotTurned);
    EXPECT_EQ(readAll(png), original);

    // The name and the MIME type say PNG but the contents cannot be decoded, so the turn must give
    // up before anything is written.
    const QString junk = writeFile(dir, QStringLiteral("junk.png"), QByteArray(500, 'x'));
    EXPECT_EQ(rotatePhotoFile(junk, RotateDirection::Left, "image/png"), RotateOutcome::NotTurned);
    EXPECT_EQ(readAll(junk), QByteArray(500, 'x'));

    EXPECT_EQ(rotatePhotoFile(dir.filePath("missing.png"), RotateDirection::Left, "image/png"),
              RotateOutcome::NotTurned);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.png")));
}

// Replacing a file by a new one would normally give it fresh permissions. The mode 0640 is neither
// the common 0644 of new files nor the 0600 of many temporary ones, so a mode that was not carried
// over is noticed.
TEST(RotatePhotoFile, KeepsThePhotosPermissions)
{
    QTemporaryDir dir;
    const QString path = writePhoto(dir, QStringLiteral("photo.bmp"), quarterPhoto(40, 30),
                                    QStringLiteral("image/bmp"));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_EQ(rotatePhotoFile(path, RotateDirection::Right, "image/bmp"), RotateOutcome::Turned);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask removes the file type, which st_mode holds above the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

QImage opaquePhoto()
{
    // RGB32 carries no alpha, so the conversion makes all the pixels opaque while the size stays
    // that of the translucent photo.
    return translucentPhoto().convertToFormat(QImage::Format_RGB32);
}

// A WebP file as ImageMagick reads it, turned by `degrees` on the way.
QImage magickRead(const QByteArray& webp, const QString& degrees = QStringLiteral("0"))
{
    // PNG serves as the go-between because it loses nothing, alpha included. The final conversion
    // gives the compared pictures one pixel format, and a failed run yields a null image that the
    // callers' size checks catch.
    return QImage::fromData(convertWithProgram("convert", webp, "photo.webp", "read.png",
                                               {"{in}", "-rotate", degrees, "{out}"}),
                            "png")
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels that differ, alpha included; the colour of a fully transparent pixel is none, and
// libwebp does not keep it.
int differingPixels(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size, as b is read at the positions of a; the test below
    // asserts that before calling.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Each unequal pixel adds one. Alpha 0 with red against alpha 0 with black counts as
            // equal, while alpha 127 against 128 differs whatever the colour.
            differing += qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && p != q);
        }
    return differing;
}

// A lossless WebP is decoded, turned and coded again losslessly: ImageMagick reads it as its
// own turn of the source, pixel for pixel, transparency included. An EXIF orientation is
// folded into the turn and dropped.
TEST(RotatePhotoFile, LosslessWebpTurnsWithoutLosingAPixel)
{
    QTemporaryDir dir;
    const QByteArray translucent = encodeWithCwebp(translucentPhoto(), {"-lossless"});
    // A WebP file starts with "RIFF", a four-byte size and "WEBP", so the name of the first chunk
    // stands at byte 12. "VP8L" there means lossless data without the extended header.
    ASSERT_EQ(translucent.mid(12, 4), "VP8L");
    const struct {
        const char* name;
        QByteArray stored;
        int shownTurns;  // quarter turns right from the stored pixels to the photo shown
    } sources[] = {
        {"opaque.webp", encodeWithCwebp(opaquePhoto(), {"-lossless"}), 0},
        {"translucent.WEBP", translucent, 0},
        {"exif6.webp", webpWithExifOrientation(translucent, 6), 1},
    };
    for (const auto& source : sources) {
        // Searched anywhere in the file, because a WebP with EXIF begins with an extended header
        // and holds its picture chunk further on.
        ASSERT_TRUE(source.stored.contains("VP8L"));
        for (const auto direction : {RotateDirection::Right, RotateDirection::Left}) {
            const bool right = direction == RotateDirection::Right;
            SCOPED_TRACE(std::string(source.name) + (right ? " right" : " left"));
            // Written anew for each direction, since the turn before has replaced the file.
            const QString path = writeFile(dir, QString::fromLatin1(source.name), source.stored);
            const RotationPlan plan = rotationPlan(path);
            // Asserted first because the value is dereferenced in the turn below.
            ASSERT_EQ(plan.mimeType, QStringLiteral("image/webp"));
            EXPECT_FALSE(plan.refusal);

            ASSERT_EQ(rotatePhotoFile(path, direction, *plan.mimeType),
                      RotateOutcome::TurnedLosslessly);
            const QByteArray turned = readAll(path);
            // The simple lossless layout: the picture, its alpha within, and no EXIF.
            EXPECT_EQ(turned.mid(12, 4), "VP8L");
            // The WebP chunk is named in capitals, unlike the "Exif" marker of a JPEG.
            EXPECT_FALSE(turned.contains("EXIF"));
            // ImageMagick turns the stored pixels and does not apply the orientation unasked, so
            // the turn shown by EXIF is added here. With orientation 6, right gives 1 + 1 = 2, or
            // 180 degrees, and left gives 1 - 1 = 0, the stored pixels as they are.
            const int turns = source.shownTurns + (right ? 1 : -1);
            const QImage expected = magickRead(source.stored, QString::number(90 * turns));
            const QImage got = magickRead(turned);
            // An odd number of quarter turns swaps the sides of the 41 x 29 photo. For a left turn
            // -1 % 2 is -1, which also counts as true.
            ASSERT_EQ(expected.size(), turns % 2 ? QSize(29, 41) : QSize(41, 29));
            ASSERT_EQ(got.size(), expected.size());
            EXPECT_EQ(differingPixels(got, expected), 0);
        }
    }
}

// Lossy and animated WebP photos, and a file that only bears the name, stay as they are
// and the user is told why, whether or not the name was looked at first.
TEST(RotatePhotoFile, WebpThatIsNotOneLosslessPictureIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString refused =
        QStringLiteral("Фото этого формата не поворачивается без потери качества.");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"lossy.webp", encodeWithCwebp(opaquePhoto(), {"-q", "80"})},
        {"lossy-alpha.webp", encodeWithCwebp(translucentPhoto(), {"-q", "80"})},
        {"animated.webp", animatedWebp()},
        {"png.webp", encodeWithQt(opaquePhoto(), "png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes would mean that a sample could not be made; they would be refused as well,
        // and the case would pass without testing its format.
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = writeFile(dir, QString::fromLatin1(c.name), c.bytes);
        const RotationPlan plan = rotationPlan(path);
        EXPECT_FALSE(plan.mimeType);
        EXPECT_EQ(plan.refusal, refused);
        // Called with a WebP type although the plan gave none: rotatePhotoFile has to examine the
        // contents itself and may not count on its caller having asked for a plan.
        EXPECT_EQ(rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/webp")),
                  RotateOutcome::NotTurned);
        EXPECT_EQ(readAll(path), c.bytes);
    }
    // Other formats are planned by their extension as before.
    const QString png = writePhoto(dir, QStringLiteral("photo.png"), quarterPhoto(), "image/png");
    EXPECT_EQ(rotationPlan(png).mimeType, QStringLiteral("image/png"));
    // No such file was written to the folder, so this answer comes from the extension alone. The
    // ".ico" name gets neither a type nor a refusal, which means it is passed over silently.
    EXPECT_EQ(rotationPlan(dir.filePath("photo.heic")).refusal, refused);
    EXPECT_FALSE(rotationPlan(dir.filePath("photo.ico")).mimeType);
    EXPECT_FALSE(rotationPlan(dir.filePath("photo.ico")).refusal);
}

TEST(PlaneSymmetry, FourQuarterTurnsAndTwoMirrorsGiveBackTheStart)
{
    PlaneSymmetry s;
    // A default symmetry changes nothing, so it serves both as the start and as the expected
    // result after a full circle.
    for (int i = 0; i < 4; ++i) s = thenApply(s, QuarterTurnRight);
    EXPECT_EQ(s, PlaneSymmetry{});
    EXPECT_EQ(thenApply(QuarterTurnRight, QuarterTurnLeft), PlaneSymmetry{});
    EXPECT_EQ(thenApply(MirrorLeftRight, MirrorLeftRight), PlaneSymmetry{});
    // Mirror, then a quarter turn right, is the transverse flip.
    EXPECT_EQ(thenApply(MirrorLeftRight, QuarterTurnRight), (PlaneSymmetry{0, -1, -1, 0}));
}

}  // namespace
}  // namespace umbravue::imaging
