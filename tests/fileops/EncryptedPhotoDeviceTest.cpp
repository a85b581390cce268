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

TEST(EncryptedPhotoDevice, DecodesTheSamePictureAsThePlainBytesAtEveryBox)
{
    EncryptedPhoto photo;
    ASSERT_GT(photo.plain.size(), 3 * 12288);
    for (const QSize box : {QSize(), QSize(200, 200), QSize(639, 480)}) {
        SCOPED_TRACE(box.width());
        fileops::EncryptedPhotoSource reader(photo.keys, photo.path);
        fileops::EncryptedPhotoDevice device(reader);
        const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
        const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(photo.plain, box);
        ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
        EXPECT_EQ(streamed.image, inMemory.image);
        EXPECT_EQ(streamed.fullSize, QSize(640, 480));
    }
}

// libheif reads a HEIC through the deciphering device, jumping between its boxes and its
// coded images; a cell takes the file's thumbnail, the full view its primary image.
TEST(EncryptedPhotoDevice, HeicDecodesTheSamePictureAsThePlainBytes)
{
    EncryptedPhoto photo(imaging::testing::encodeWithTool({noisyPicture()}, "heif-enc",
                                                          {"-q", "90", "-t", "240"}, "heic"),
                         ".heic");
    ASSERT_GT(photo.plain.size(), 3 * 12288);
    for (const QSize box : {QSize(), QSize(206, 154)}) {
        SCOPED_TRACE(box.width());
        fileops::EncryptedPhotoSource reader(photo.keys, photo.path);
        fileops::EncryptedPhotoDevice device(reader);
        const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
        const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(photo.plain, box);
        ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
        EXPECT_EQ(streamed.image, inMemory.image);
        EXPECT_EQ(streamed.fullSize, QSize(640, 480));
        EXPECT_EQ(streamed.image.size(), imaging::fitWithin(QSize(640, 480), box));
    }
}

// A camera's raw file is read from the encrypted file as it is deciphered, its preview and
// its sensor data alike, whatever extension it records.
TEST(EncryptedPhotoDevice, CameraRawFilesDecodeAsTheirPlainBytes)
{
    using namespace imaging::testing;
    const QImage sensor = quarterPhoto(96, 64);
    const QByteArray previewed =
        writeDng({.sensor = sensor,
                  .orientation = 6,
                  .previewJpeg = encodeWithQt(quarterPhoto(192, 128), "jpeg"),
                  .previewSize = QSize(192, 128)});
    const QByteArray developed = writeDng({.sensor = sensor});
    fileops::testing::TempFolder dir;
    const cipher::KeyTables keys = fileops::testing::keysFor(u"код устройства");
    for (const auto& [plain, extension] :
         {std::pair{previewed, ".dng"}, std::pair{developed, ".dng"},
          std::pair{previewed, ".cr3"}}) {
        SCOPED_TRACE(extension);
        const std::filesystem::path source = dir / (std::string("raw") + extension);
        const std::filesystem::path path =
            dir / (std::to_string(plain.size()) + extension + ".zelt");
        fileops::testing::writeBytes(source, fileops::testing::Bytes(plain.begin(), plain.end()));
        cipher::encryptPhotoFile(keys, source, path, extension);
        for (const QSize box : {QSize(), QSize(206, 154)}) {
            fileops::EncryptedPhotoSource reader(keys, path);
            ASSERT_EQ(reader.extension(), std::optional<std::string>(extension));
            fileops::EncryptedPhotoDevice device(reader);
            const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
            const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(plain, box);
            ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
            EXPECT_EQ(streamed.image, inMemory.image);
            EXPECT_EQ(streamed.fullSize, inMemory.fullSize);
        }
    }
}

// WebP is read by Qt's plugin and JPEG XL by its module, both from the device as it
// deciphers: large photos span many of its pieces.
TEST(EncryptedPhotoDevice, TodaysFormatsDecodeTheSameFromTheDeviceAsFromTheBytes)
{
    const struct {
        std::string extension;
        QByteArray bytes;
    } photos[] = {
        {".webp", noisyPhotoAs("cwebp", {"-q", "90", "{in}", "-o", "{out}"}, "p.webp")},
        {".webp", noisyPhotoAs("cwebp", {"-lossless", "{in}", "-o", "{out}"}, "p.webp")},
        {".jxl", noisyPhotoAs("cjxl", {"{in}", "{out}", "-d", "0"}, "p.jxl")},
        {".jxl", noisyPhotoAs("cjxl", {"{in}", "{out}", "-d", "1"}, "p.jxl")},
    };
    for (const auto& p : photos) {
        SCOPED_TRACE(p.extension + " of " + std::to_string(p.bytes.size()) + " bytes");
        ASSERT_FALSE(p.bytes.isEmpty());
        EncryptedPhoto photo(p.bytes, p.extension);
        for (const QSize box : {QSize(), QSize(206, 154)}) {
            fileops::EncryptedPhotoSource reader(photo.keys, photo.path);
            fileops::EncryptedPhotoDevice device(reader);
            const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
            const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(photo.plain, box);
            ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
            EXPECT_EQ(streamed.image, inMemory.image);
            EXPECT_EQ(streamed.fullSize, QSize(640, 480));
        }
    }
}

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
