#include "fileops/EncryptedPhotoDevice.h"

#include "FileopsTestSupport.h"
#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "TestTiff.h"
#include "cipher/EncryptedPhotoFile.h"
#include "imaging/PhotoDecoder.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace umbravue;

// A JPEG of varied pixels, large enough to span many pieces of the encrypted file.
QImage noisyPicture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF));
    return image;
}

QByteArray noisyJpeg()
{
    return imaging::testing::encodeWithQt(noisyPicture(), "jpeg", 95);
}

QByteArray noisyPng()
{
    return imaging::testing::encodeWithQt(noisyPicture(), "png");
}

struct EncryptedPhoto {
    fileops::testing::TempFolder dir;
    QByteArray plain;
    std::filesystem::path path = dir / "p.zelt";
    cipher::KeyTables keys = fileops::testing::keysFor(u"код устройства");

    explicit EncryptedPhoto(QByteArray bytes = noisyJpeg(), const std::string& extension = ".jpg")
        : plain(std::move(bytes))
    {
        const std::filesystem::path source = dir / ("p" + extension);
        fileops::testing::writeBytes(source, fileops::testing::Bytes(plain.begin(), plain.end()));
        cipher::encryptPhotoFile(keys, source, path, extension);
    }
};
using EncryptedJpeg = EncryptedPhoto;

// The same varied pixels as a photo of one of today's formats, written by its own encoder.
QByteArray noisyPhotoAs(const QString& encoder, const QStringList& arguments,
                        const QString& outputName)
{
    return imaging::testing::convertWithProgram(encoder, noisyPng(), "p.png", outputName,
                                                arguments);
}

// A photo read through the device as it deciphers, and what its decode must show besides the
// same picture as the plain bytes give.
struct ThroughTheDevice {
    const char* name;
    QByteArray (*make)();
    std::string extension;
    qsizetype moreBytesThan = 0;  // a large photo spans many pieces of the encrypted file
    std::optional<QSize> fullSize = std::nullopt;  // without one: the plain bytes' full size
    bool fittedToTheBox = false;  // the picture shown has the full size fitted into the box
    std::vector<QSize> boxes = {QSize(), QSize(206, 154)};  // the full view and a cell
};

void PrintTo(const ThroughTheDevice& photo, std::ostream* out)
{
    *out << photo.name;
}

QByteArray previewedDng()
{
    using namespace imaging::testing;
    return writeDng({.sensor = quarterPhoto(96, 64),
                     .orientation = 6,
                     .previewJpeg = encodeWithQt(quarterPhoto(192, 128), "jpeg"),
                     .previewSize = QSize(192, 128)});
}

QByteArray developedDng()
{
    using namespace imaging::testing;
    return writeDng({.sensor = quarterPhoto(96, 64)});
}

QByteArray lossyWebp()
{
    return noisyPhotoAs("cwebp", {"-q", "90", "{in}", "-o", "{out}"}, "p.webp");
}

QByteArray losslessWebp()
{
    return noisyPhotoAs("cwebp", {"-lossless", "{in}", "-o", "{out}"}, "p.webp");
}

QByteArray losslessJxl()
{
    return noisyPhotoAs("cjxl", {"{in}", "{out}", "-d", "0"}, "p.jxl");
}

QByteArray lossyJxl()
{
    return noisyPhotoAs("cjxl", {"{in}", "{out}", "-d", "1"}, "p.jxl");
}

QByteArray noisyHeic()
{
    return imaging::testing::encodeWithTool({noisyPicture()}, "heif-enc", {"-q", "90", "-t", "240"},
                                            "heic");
}

// A JPEG is shrunk while it is decoded, to boxes on either side of its size. libheif reads a
// HEIC through the device, jumping between its boxes and its coded images: a cell takes the
// file's thumbnail, the full view its primary image. A camera's raw file is read as it is
// deciphered, its preview and its sensor data alike, whatever extension it records. WebP is
// read by Qt's plugin and JPEG XL by its module.
const ThroughTheDevice PhotosThroughTheDevice[] = {
    {.name = "Jpeg",
     .make = noisyJpeg,
     .extension = ".jpg",
     .moreBytesThan = 3 * 12288,
     .fullSize = QSize(640, 480),
     .boxes = {QSize(), QSize(200, 200), QSize(639, 480)}},
    {.name = "Heic",
     .make = noisyHeic,
     .extension = ".heic",
     .moreBytesThan = 3 * 12288,
     .fullSize = QSize(640, 480),
     .fittedToTheBox = true},
    {.name = "DngWithPreview", .make = previewedDng, .extension = ".dng"},
    {.name = "DngDeveloped", .make = developedDng, .extension = ".dng"},
    {.name = "DngNamedCr3", .make = previewedDng, .extension = ".cr3"},
    {.name = "WebpLossy", .make = lossyWebp, .extension = ".webp", .fullSize = QSize(640, 480)},
    {.name = "WebpLossless",
     .make = losslessWebp,
     .extension = ".webp",
     .fullSize = QSize(640, 480)},
    {.name = "JxlLossless", .make = losslessJxl, .extension = ".jxl", .fullSize = QSize(640, 480)},
    {.name = "JxlLossy", .make = lossyJxl, .extension = ".jxl", .fullSize = QSize(640, 480)},
};

class PhotoThroughTheDevice : public ::testing::TestWithParam<ThroughTheDevice> {};

TEST_P(PhotoThroughTheDevice, DecodesTheSameAsItsPlainBytes)
{
    const ThroughTheDevice& kind = GetParam();
    const QByteArray plain = kind.make();
    ASSERT_GT(plain.size(), kind.moreBytesThan);
    const EncryptedPhoto photo(plain, kind.extension);
    for (const QSize box : kind.boxes) {
        SCOPED_TRACE(box.width());
        fileops::EncryptedPhotoSource reader(photo.keys, photo.path);
        ASSERT_EQ(reader.extension(), std::optional<std::string>(kind.extension));
        fileops::EncryptedPhotoDevice device(reader);
        const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
        const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(photo.plain, box);
        ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
        EXPECT_EQ(streamed.image, inMemory.image);
        EXPECT_EQ(streamed.fullSize, kind.fullSize.value_or(inMemory.fullSize));
        if (kind.fittedToTheBox) {
            EXPECT_EQ(streamed.image.size(), imaging::fitWithin(*kind.fullSize, box));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PhotoThroughTheDevice,
                         ::testing::ValuesIn(PhotosThroughTheDevice),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is cut after its header was checked: the decoder reports a damaged photo, and
// nothing escapes as an exception through it.
TEST(EncryptedPhotoDevice, AFileCutWhileItIsReadFailsCleanly)
{
    EncryptedPhoto photo;
    fileops::EncryptedPhotoSource reader(photo.keys, photo.path);
    ASSERT_EQ(reader.result(), cipher::ReadResult::Ok);
    std::filesystem::resize_file(photo.path, cipher::HeaderLength + 20000);
    fileops::EncryptedPhotoDevice device(reader);
    imaging::DecodedPhoto decoded;
    EXPECT_NO_THROW(decoded = imaging::decodePhotoDevice(device, QSize(200, 200)));
    EXPECT_FALSE(decoded.ok());
}

}  // namespace
