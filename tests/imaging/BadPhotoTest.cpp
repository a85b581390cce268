#include "ImagingTestSupport.h"

#include "imaging/PhotoDecoder.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

namespace umbravue::imaging {
namespace {

using namespace testing;

// No picture, no size, and a message in Russian (the photo's path aside).
void expectCleanFailure(const DecodedPhoto& photo, const QString& path = {})
{
    EXPECT_FALSE(photo.ok());
    EXPECT_TRUE(photo.image.isNull());
    EXPECT_EQ(photo.fullSize, QSize(0, 0));
    const QString words = path.isEmpty() ? photo.error : QString(photo.error).remove(path);
    EXPECT_TRUE(readsInRussian(words)) << photo.error.toStdString();
}

QByteArray photoJpeg()
{
    return encodeWithQt(quarterPhoto(400, 300), "jpeg", 90);
}
QByteArray photoPng()
{
    return encodeWithQt(quarterPhoto(400, 300), "png");
}

// A PNG whose header announces width x height but holds almost no pixel data.
QByteArray pngAnnouncing(quint32 width, quint32 height)
{
    QByteArray png = encodeWithQt(quarterPhoto(8, 8), "png");
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, width);
    put32(20, height);
    // The header's checksum covers its type and data (bytes 12..28).
    const quint32 crc = [&] {
        quint32 c = 0xFFFFFFFFu;
        for (int i = 12; i < 29; ++i) {
            c ^= quint8(png[i]);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    }();
    put32(29, crc);
    return png;
}

// A JPEG whose frame header announces width x height.
QByteArray jpegAnnouncing(quint16 width, quint16 height)
{
    QByteArray jpeg = encodeWithQt(quarterPhoto(16, 16), "jpeg", 90);
    const int sof = jpeg.indexOf(QByteArray::fromHex("FFC0"));
    EXPECT_GT(sof, 0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// Keeps the record framing and replaces every byte of the drawing records with noise.
QByteArray scrambleRecords(QByteArray metafile, int from, int to, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int i = from; i < to && i < metafile.size(); ++i) metafile[i] = char(random.bounded(256));
    return metafile;
}

TEST(BadPhoto, EveryBadInputFailsCleanlyFromMemoryAndFromFile)
{
    const QByteArray jpeg = photoJpeg(), png = photoPng();
    QByteArray noFrames("GIF89a");
    noFrames += QByteArray::fromHex("0A000A00"
                                    "00"
                                    "00"
                                    "00"
                                    "3B");  // screen, no image, trailer
    QByteArray wmfBadSize = readFixture("rect.wmf");
    wmfBadSize[22 + 18] = char(0xFF);  // first record claims more than the file holds
    QByteArray emfBadSize = readFixture("rect.emf");
    emfBadSize[88 + 4] = char(0x7F);  // first record after the header: size far too large
    QByteArray wmfHuge = readFixture("rect.wmf");
    wmfHuge[10] = char(0xFF), wmfHuge[11] = char(0x7F);  // frame right edge 32767 ...
    wmfHuge[14] = 1, wmfHuge[15] = 0;                    // ... at 1 unit per inch
    QByteArray emfHuge = readFixture("rect.emf");
    emfHuge[32] = char(0xFF), emfHuge[33] = char(0xFF), emfHuge[34] = char(0xFF),
    emfHuge[35] = 0x7F;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.jpg", jpeg.left(jpeg.size() / 2)},
        {"header-only.jpg", jpeg.left(200)},
        {"truncated.png", png.left(png.size() / 2)},
        {"zero.jpg", QByteArray()},
        {"text.jpg", "This is not a photo, only some words.\n"},
        {"announced-30000.jpg", jpegAnnouncing(30000, 30000)},
        {"bomb.png", pngAnnouncing(100000, 100000)},
        {"no-frames.gif", noFrames},
        {"bad-size.wmf", wmfBadSize},
        {"bad-size.emf", emfBadSize},
        {"huge-frame.wmf", wmfHuge},
        {"huge-frame.emf", emfHuge},
        {"header-only.wmf", readFixture("rect.wmf").left(30)},
        {"header-only.emf", readFixture("rect.emf").left(60)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectCleanFailure(decodePhotoBytes(c.bytes));
        expectCleanFailure(decodePhotoBytes(c.bytes, QSize(206, 206)));
        const QString file = writeFile(dir, c.name, c.bytes);
        expectCleanFailure(decodePhotoFile(file), file);
        expectCleanFailure(decodeThroughDevice(c.bytes, QSize(206, 206)));
    }
    expectCleanFailure(decodePhotoFile(dir.filePath("missing.jpg")), dir.filePath("missing.jpg"));
    expectCleanFailure(decodePhotoFile(dir.path()), dir.path());  // a folder is no photo
    // A file the system will not open: its reason in Russian too (root opens any file).
    const QString locked = writeFile(dir, "locked.jpg", jpeg);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (::geteuid() != 0) {
        const DecodedPhoto refused = decodePhotoFile(locked);
        expectCleanFailure(refused, locked);
        EXPECT_TRUE(refused.error.endsWith(QStringLiteral(": Нет прав доступа")))
            << refused.error.toStdString();
    }
}

// A device is walked through a window of its bytes: a JPEG cut anywhere, also beyond the
// first window, is refused, and the whole one decodes.
TEST(BadPhoto, JpegCutShortIsRefusedWhenReadFromADevice)
{
    QImage noise(700, 500, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate());
    const QByteArray jpeg = encodeWithQt(noise, "jpeg", 95);
    ASSERT_GT(jpeg.size(), 3 * 64 * 1024);
    for (const qsizetype cut :
         {qsizetype(1000), qsizetype(65535), qsizetype(65537), jpeg.size() - 1}) {
        SCOPED_TRACE(cut);
        expectCleanFailure(decodeThroughDevice(jpeg.left(cut), QSize(206, 206)));
    }
    EXPECT_TRUE(decodeThroughDevice(jpeg, QSize(206, 206)).ok());
}

TEST(BadPhoto, TooManyPixelsIsRefusedWithItsSize)
{
    // Refused for their size, before anything is decoded, so the text names it.
    const struct {
        QByteArray bytes;
        const char* size;
    } cases[] = {
        {pngAnnouncing(100000, 100000), "100000 × 100000"},
        {jpegAnnouncing(30000, 30000), "30000 × 30000"},
    };
    for (const auto& c : cases) {
        const DecodedPhoto photo = decodePhotoBytes(c.bytes);
        EXPECT_TRUE(photo.error.contains(QString::fromUtf8(c.size))) << photo.error.toStdString();
    }
}

TEST(BadPhoto, MetafilesWithGarbageRecordsNeverCrash)
{
    // The framing stays sound, so the renderers do see the noise.
    const QByteArray wmf = readFixture("rect.wmf"), emf = readFixture("rect.emf");
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        for (const QByteArray& garbage : {scrambleRecords(wmf, 22 + 18 + 6, wmf.size() - 6, seed),
                                          scrambleRecords(emf, 88 + 8, emf.size() - 20, seed)}) {
            const DecodedPhoto photo = decodePhotoBytes(garbage);
            if (photo.ok())
                EXPECT_FALSE(photo.fullSize.isEmpty());
            else
                expectCleanFailure(photo);
        }
    }
}

}  // namespace
}  // namespace umbravue::imaging
