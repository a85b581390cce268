#include "ImagingTestSupport.h"
#include "TestTiff.h"

#include "base/UsableCores.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoModules.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <filesystem>

#include <random>
#include <thread>

namespace umbravue::imaging {
namespace {

using namespace testing;

// A picture of gentle gradients, unlike the quarters the sensor holds: what is shown tells
// the preview from the developed sensor data.
QImage gradientPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

// What a program prints for the input on its standard input; empty if it failed.
QByteArray runProgram(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y), q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The JPEG as libjpeg's djpeg decodes it, turned as the EXIF orientation says by ImageMagick
// and fitted into box by it.
QImage referencePreview(const QByteArray& jpeg, int orientation, QSize box)
{
    const QByteArray decoded = runProgram("djpeg", {"-pnm"}, jpeg);
    QStringList turn{"ppm:-"};
    if (orientation == 6)
        turn << "-rotate"
             << "90";
    if (orientation == 8)
        turn << "-rotate"
             << "270";
    if (orientation == 3)
        turn << "-rotate"
             << "180";
    if (!box.isEmpty()) turn << "-resize" << QString("%1x%2>").arg(box.width()).arg(box.height());
    return QImage::fromData(runProgram("convert", turn << "ppm:-", decoded), "PPM");
}

struct CameraDng {
    QImage preview = gradientPhoto(192, 128);
    QByteArray previewJpeg = encodeWithQt(preview, "jpeg", 90);
    QByteArray bytes;

    explicit CameraDng(int orientation = 1)
    {
        bytes = writeDng({.sensor = quarterPhoto(192, 128),
                          .orientation = orientation,
                          .previewJpeg = previewJpeg,
                          .previewSize = preview.size()});
    }
};

// A TIFF whose first directory, at the offset, holds DNGVersion alone.
QByteArray dngDirectoryAt(int offset)
{
    QByteArray tiff("II*\0", 4);
    tiff.append(char(offset & 0xFF)).append(char(offset >> 8 & 0xFF)).append(2, '\0');
    tiff.resize(offset, '\0');
    // One entry: DNGVersion (0xC612), four bytes 1.4.0.0, then no next directory.
    tiff.append(QByteArray("\x01\0\x12\xC6\x01\0\x04\0\0\0\x01\x04\0\0\0\0\0\0", 18));
    return tiff;
}

TEST(CameraRaw, SniffTellsRawFilesFromOrdinaryTiffs)
{
    TiffDirectory cfaOnly{
        {tiffLongs(0x0100, {8}), tiffLongs(0x0101, {8}), tiffShorts(0x0106, {32803})},
        QByteArray(128, '\0')};
    TiffDirectory makeOnly{{tiffText(0x010F, "NIKON CORPORATION")}, QByteArray(8, '\0')};
    const struct {
        const char* name;
        QByteArray head;
        ModuleFormat format;
    } cases[] = {
        {"CR3",
         QByteArray("\0\0\0\x18"
                    "ftypcrx \0\0\0\x01"
                    "crx isom",
                    24),
         ModuleFormat::CameraRaw},
        {"RAF", "FUJIFILMCCD-RAW 0201FF393101", ModuleFormat::CameraRaw},
        {"ORF", QByteArray("IIRO\x08\0\0\0", 8), ModuleFormat::CameraRaw},
        {"ORF (S)", QByteArray("IIRS\x08\0\0\0", 8), ModuleFormat::CameraRaw},
        {"ORF (big-endian)", QByteArray("MMOR\0\0\0\x08", 8), ModuleFormat::CameraRaw},
        {"RW2", QByteArray("IIU\0\x08\0\0\0", 8), ModuleFormat::CameraRaw},
        {"CR2",
         QByteArray("II*\0\x10\0\0\0"
                    "CR\x02\0",
                    12),
         ModuleFormat::CameraRaw},
        {"DNG", CameraDng().bytes, ModuleFormat::CameraRaw},
        {"DNG without preview", writeDng({.sensor = quarterPhoto(16, 8)}), ModuleFormat::CameraRaw},
        {"CFA TIFF", writeTiff(cfaOnly), ModuleFormat::CameraRaw},
        {"maker with sub-directories (NEF, ARW)", writeTiff(makeOnly, {makeOnly}),
         ModuleFormat::CameraRaw},
        {"maker alone", writeTiff(makeOnly), ModuleFormat::None},
        {"scanner TIFF", scannerTiff(quarterPhoto()), ModuleFormat::None},
        {"Qt's TIFF", encodeWithQt(quarterPhoto(), "tiff"), ModuleFormat::None},
        {"TIFF header only", QByteArray("II*\0\x08\0\0\0", 8), ModuleFormat::None},
        {"directory past the file", QByteArray("II*\0\xFF\xFF\0\0", 8), ModuleFormat::None},
        {"DNG directory past the sniffed head", dngDirectoryAt(ModuleSniffBytes),
         ModuleFormat::None},
        {"JPEG", encodeWithQt(quarterPhoto(), "jpeg"), ModuleFormat::None},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(sniffModuleFormat(sample.head), sample.format);
    }
    EXPECT_EQ(sniffModuleFormat(dngDirectoryAt(ModuleSniffBytes - 16)), ModuleFormat::CameraRaw);
}

// A scanner's TIFF names its maker too, and still goes to Qt's TIFF reader.
TEST(CameraRaw, OrdinaryTiffsAreStillReadByQt)
{
    const QImage photo = quarterPhoto(40, 30);
    for (const QByteArray& tiff : {scannerTiff(photo), encodeWithQt(photo, "tiff")}) {
        const DecodedPhoto decoded = decodePhotoBytes(tiff);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(largestDifference(decoded.image, photo), 0);
    }
}

// The camera's JPEG preview is shown, pixel for pixel as djpeg decodes it, turned as the file
// says, at full size and fitted into a sheet cell.
TEST(CameraRaw, ShowsTheEmbeddedPreviewTurnedUpright)
{
    const struct {
        int orientation;
        QSize box;
        QSize shown;
        int tolerance;  // libjpeg is both sides; a cell adds two different smooth shrinks
    } cases[] = {
        {1, {}, {192, 128}, 0},     {6, {}, {128, 192}, 0},         {8, {}, {128, 192}, 0},
        {3, {}, {192, 128}, 0},     {1, {206, 154}, {192, 128}, 0}, {6, {206, 154}, {103, 154}, 6},
        {8, {64, 64}, {43, 64}, 6}, {1, {96, 48}, {72, 48}, 6},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(::testing::Message() << sample.orientation << " in " << sample.box.width());
        const CameraDng dng(sample.orientation);
        const DecodedPhoto decoded = decodePhotoBytes(dng.bytes, sample.box);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), sample.shown);
        EXPECT_EQ(decoded.fullSize, sample.orientation >= 5 ? QSize(128, 192) : QSize(192, 128));
        const QImage reference = referencePreview(dng.previewJpeg, sample.orientation, sample.box);
        ASSERT_EQ(reference.size(), decoded.image.size());
        EXPECT_LE(largestDifference(decoded.image, reference), sample.tolerance);
    }
}

// A preview less than half the sensor image's size serves a cell, but a full-size picture
// (what the tools convert) is developed from the sensor data.
TEST(CameraRaw, ASmallPreviewServesCellsButNotTheFullSize)
{
    const QImage small = gradientPhoto(64, 40);
    const QByteArray dng = writeDng({.sensor = quarterPhoto(192, 128),
                                     .previewJpeg = encodeWithQt(small, "jpeg", 95),
                                     .previewSize = small.size()});
    const DecodedPhoto cell = decodePhotoBytes(dng, QSize(206, 154));
    ASSERT_TRUE(cell.ok()) << cell.error.toStdString();
    EXPECT_EQ(cell.image.size(), QSize(64, 40));
    EXPECT_TRUE(colourNear(cell.image, 60, 36, small.pixel(60, 36), 8));

    const DecodedPhoto full = decodePhotoBytes(dng);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    EXPECT_EQ(full.image.size(), QSize(192, 128));
    EXPECT_EQ(full.fullSize, QSize(192, 128));
    expectQuarters(full.image, 40);
}

// An uncompressed preview is taken as it is, turned and fitted like a JPEG one.
TEST(CameraRaw, ShowsAnUncompressedPreview)
{
    const QImage preview = gradientPhoto(120, 80);
    const struct {
        int orientation;
        QSize box;
        QSize shown;
    } cases[] = {{1, {}, {120, 80}}, {6, {}, {80, 120}}, {8, {40, 60}, {40, 60}}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.orientation);
        const DngSample dng{.sensor = quarterPhoto(96, 64),
                            .orientation = sample.orientation,
                            .previewBitmap = preview};
        const DecodedPhoto decoded = decodePhotoBytes(writeDng(dng), sample.box);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), sample.shown);
        EXPECT_EQ(decoded.fullSize, sample.orientation >= 5 ? QSize(80, 120) : QSize(120, 80));
        // A clockwise quarter turn takes the top-left corner to the top right, a
        // counter-clockwise one to the bottom left.
        const QImage& shown = decoded.image;
        const int right = shown.width() - 1, bottom = shown.height() - 1;
        const QPoint topLeftGoesTo = sample.orientation == 6   ? QPoint(right, 0)
                                     : sample.orientation == 8 ? QPoint(0, bottom)
                                                               : QPoint(0, 0);
        EXPECT_TRUE(
            colourNear(shown, topLeftGoesTo.x(), topLeftGoesTo.y(), preview.pixel(0, 0), 8));
        if (sample.box.isEmpty()) {
            QTransform turn;
            turn.rotate(sample.orientation == 6 ? 90 : sample.orientation == 8 ? 270 : 0);
            EXPECT_EQ(largestDifference(shown, preview.transformed(turn)), 0);
        }
    }
}

// A raw file on disk is read as it is decoded, not whole: what it shows is the same.
TEST(CameraRaw, AFileDecodesAsItsBytes)
{
    QTemporaryDir dir;
    const QByteArray previewed = CameraDng(6).bytes;
    const QByteArray developed = writeDng({.sensor = quarterPhoto(96, 64), .orientation = 8});
    for (const QByteArray& dng : {previewed, developed})
        for (const QSize box : {QSize(), QSize(40, 30)}) {
            const DecodedPhoto fromFile = decodePhotoFile(writeFile(dir, "photo.dng", dng), box);
            const DecodedPhoto fromBytes = decodePhotoBytes(dng, box);
            ASSERT_TRUE(fromFile.ok()) << fromFile.error.toStdString();
            EXPECT_EQ(fromFile.image, fromBytes.image);
            EXPECT_EQ(fromFile.fullSize, fromBytes.fullSize);
        }
}

// Without a preview the sensor data is developed: at full size as dcraw develops the same
// file with the camera's white balance, and fitted into a cell from a half-size develop.
TEST(CameraRaw, DevelopsTheSensorDataWhenThereIsNoPreview)
{
    const struct {
        int orientation;
        QSize box;
        QSize shown;
    } cases[] = {
        {1, {}, {96, 64}},       {6, {}, {64, 96}},       {8, {}, {64, 96}},
        {1, {40, 30}, {40, 27}}, {6, {40, 30}, {20, 30}},
    };
    QTemporaryDir dir;
    for (const auto& sample : cases) {
        SCOPED_TRACE(::testing::Message() << sample.orientation << " in " << sample.box.width());
        const QByteArray dng =
            writeDng({.sensor = quarterPhoto(96, 64), .orientation = sample.orientation});
        const DecodedPhoto decoded = decodePhotoBytes(dng, sample.box);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        EXPECT_EQ(decoded.image.size(), sample.shown);
        EXPECT_EQ(decoded.fullSize, sample.orientation >= 5 ? QSize(64, 96) : QSize(96, 64));
        if (sample.orientation == 1) expectQuarters(decoded.image, 40);
        if (!sample.box.isEmpty()) continue;
        const QString path = writeFile(dir, "sensor.dng", dng);
        const QImage reference = QImage::fromData(runProgram("dcraw", {"-w", "-c", path}), "PPM");
        ASSERT_EQ(reference.size(), decoded.image.size());
        // LibRaw grew out of dcraw and develops alike (these match exactly); one level is
        // left for rounding that differs between their versions.
        EXPECT_LE(largestDifference(decoded.image, reference), 1);
    }
}

// The threads of this process now (LibRaw's own would stay, idle, between its decodes).
int threadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The program's workers decode several photos at once, one each: LibRaw develops on the thread
// that asks it and starts no threads of its own to compete with them. A worker of its own here,
// since threads started for a thread stay, idle, for its next decode until it ends.
TEST(CameraRaw, DevelopsOnTheCallingThreadAlone)
{
    if (base::usableCores() < 2) GTEST_SKIP() << "on one CPU LibRaw starts no threads either";
    const QByteArray dng = writeDng({.sensor = quarterPhoto(96, 64)});
    int before = 0, after = 0;
    std::thread worker([&] {
        before = threadCount();
        for (const QSize box : {QSize(), QSize(40, 30)}) {
            const DecodedPhoto developed = decodePhotoBytes(dng, box);
            EXPECT_TRUE(developed.ok()) << developed.error.toStdString();
        }
        after = threadCount();
    });
    worker.join();
    EXPECT_EQ(after, before);
}

// A DNG laid down with its sensor data first has its first directory (which holds that
// data: no preview) past the first few kilobytes. It is still a camera's raw file, developed
// as dcraw develops it, from a file, a device and bytes in memory alike; into a cell from a
// half-size develop.
TEST(CameraRaw, DevelopsADngWhoseDirectoryFollowsItsSensorData)
{
    const QByteArray dng =
        writeDng({.sensor = quarterPhoto(96, 64), .layout = TiffLayout::StripsFirst});
    const auto directory = qFromLittleEndian<std::uint32_t>(dng.constData() + 4);
    ASSERT_GT(directory, std::uint32_t(ModuleSniffBytes));
    QTemporaryDir dir;
    const QString path = writeFile(dir, "sensor.dng", dng);
    const QImage reference = QImage::fromData(runProgram("dcraw", {"-w", "-c", path}), "PPM");
    ASSERT_EQ(reference.size(), QSize(96, 64));
    for (const QSize box : {QSize(), QSize(40, 30)}) {
        SCOPED_TRACE(box.width());
        QFile device(path);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        for (const DecodedPhoto& decoded : {decodePhotoFile(path, box), decodePhotoBytes(dng, box),
                                            decodePhotoDevice(device, box)}) {
            ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
            EXPECT_EQ(decoded.fullSize, QSize(96, 64));
            if (box.isEmpty()) {
                ASSERT_EQ(decoded.image.size(), reference.size());
                EXPECT_LE(largestDifference(decoded.image, reference), 1);
            } else {
                EXPECT_EQ(decoded.image.size(), QSize(40, 27));
                expectQuarters(decoded.image, 40);
            }
        }
    }
}

// A few bytes must not make the program allocate gigabytes: a sensor or a preview announced
// larger than the pixel limit is refused before anything is unpacked.
TEST(CameraRaw, RefusesAHugeAnnouncedSize)
{
    const QImage sensor = quarterPhoto(96, 64);
    const QByteArray jpeg = encodeWithQt(gradientPhoto(96, 64), "jpeg");
    const struct {
        DngSample sample;
        const char* error;
    } cases[] = {
        {{.sensor = sensor, .announcedSensor = {20000, 20000}},
         "Изображение слишком велико: 20000 × 20000 пикселей"},
        {{.sensor = sensor, .previewJpeg = jpeg, .previewSize = {30000, 30000}},
         "Изображение слишком велико: 30000 × 30000 пикселей"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.error);
        for (const QSize box : {QSize(), QSize(206, 154)}) {
            const DecodedPhoto decoded = decodePhotoBytes(writeDng(sample.sample), box);
            EXPECT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.error.toStdString(), sample.error);
        }
    }
}

// Cut and bit-flipped files end in a message or a picture, never in a crash, from memory and
// from a device read while decoding.
TEST(CameraRaw, DamagedFilesFailWithAMessage)
{
    const QByteArray previewed = CameraDng(6).bytes;
    const QByteArray developed = writeDng({.sensor = quarterPhoto(64, 48)});
    for (const QByteArray& dng : {previewed, developed}) {
        // Cut inside the directories: nothing to show.
        for (const qsizetype cut : {qsizetype(12), qsizetype(100), qsizetype(300)}) {
            const DecodedPhoto decoded = decodePhotoBytes(dng.first(cut), QSize(206, 154));
            EXPECT_FALSE(decoded.ok()) << cut;
            EXPECT_TRUE(readsInRussian(decoded.error)) << cut << decoded.error.toStdString();
        }
        // Cut in the pictures' data.
        for (const qsizetype cut : {dng.size() / 2, dng.size() - 7}) {
            const DecodedPhoto decoded = decodeThroughDevice(dng.first(cut), {});
            EXPECT_TRUE(decoded.ok() || readsInRussian(decoded.error)) << cut;
        }
    }
    // One flipped bit turns the preview's Compression entry into a second ImageLength: LibRaw
    // would take the JPEG for an uncompressed bitmap and write past its buffer. The preview
    // is passed over and the sensor data developed.
    QByteArray uncompressed = CameraDng(1).bytes;
    ASSERT_EQ(uncompressed.mid(58, 2), QByteArray("\x03\x01", 2));  // the Compression tag
    uncompressed[58] = '\x01';
    const DecodedPhoto passedOver = decodePhotoBytes(uncompressed, QSize(206, 154));
    ASSERT_TRUE(passedOver.ok()) << passedOver.error.toStdString();
    expectQuarters(passedOver.image, 40);

    std::mt19937 random(20);
    for (int round = 0; round < 300; ++round) {
        QByteArray dng = round % 2 ? previewed : developed;
        // Most flips land in the directories, where they change sizes and offsets.
        const qsizetype span = round % 3 ? 600 : dng.size();
        for (int flip = 1 + int(random() % 6); flip > 0; --flip)
            dng[qsizetype(random() % span)] ^= char(1 << (random() % 8));
        for (const QSize box : {QSize(), QSize(64, 48)}) {
            const DecodedPhoto decoded =
                round % 4 ? decodePhotoBytes(dng, box) : decodeThroughDevice(dng, box);
            if (decoded.ok())
                EXPECT_LE(std::int64_t(decoded.image.width()) * decoded.image.height(),
                          MaxPhotoPixels);
            else
                EXPECT_TRUE(readsInRussian(decoded.error)) << round << decoded.error.toStdString();
        }
    }
}

}  // namespace
}  // namespace umbravue::imaging
