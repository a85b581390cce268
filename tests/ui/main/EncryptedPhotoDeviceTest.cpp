/*
 * Checks that a photo can be decoded straight from its encrypted file through a device that reads
 * from an EncryptedPhotoReader. One test compares the result with a decode of the plain bytes held
 * in memory, at several box sizes; the other shortens the file after the reader has opened it. The
 * reader uses the keys and the path of the fixture object, and the device uses the reader, so they
 * are created in that order.
 */
#include "ui/main/EncryptedPhotoDevice.h"
#include "imaging/PhotoDecoder.h"
#include "ui/support/ViewerTestSupport.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace umbravue;

// A JPEG of varied pixels, large enough to span many pieces of the encrypted file.
QByteArray noisyJpeg()
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// `path` is built from `dir`, so `dir` must stay declared before it. The temporary folder lives as
// long as this object, and with it the encrypted file.
struct EncryptedJpeg {
    QTemporaryDir dir;
    QByteArray plain = noisyJpeg();
    std::filesystem::path path = ui::toFsPath(dir.filePath("p.zelt"));
    cipher::KeyTables keys;

    EncryptedJpeg()
    {
        cipher::buildKeyTables(u"код устройства", keys);
        const QString source = dir.filePath("p.jpg");
        viewer_test::writeFile(source, plain);
        cipher::encryptPhotoFile(keys, ui::toFsPath(source), path, ".jpg");
    }
};

TEST(EncryptedPhotoDevice, DecodesTheSamePictureAsThePlainBytesAtEveryBox)
{
    EncryptedJpeg photo;
    ASSERT_GT(photo.plain.size(), 3 * 12288);
    // QSize() is an invalid size and sets no box. The box of 639 x 480 is one pixel narrower than
    // the photo, a case where rounding could easily part the two results.
    for (const QSize box : {QSize(), QSize(200, 200), QSize(639, 480)}) {
        SCOPED_TRACE(box.width());
        cipher::EncryptedPhotoReader reader(photo.keys, photo.path);
        ui::EncryptedPhotoDevice device(reader);
        const imaging::DecodedPhoto streamed = imaging::decodePhotoDevice(device, box);
        const imaging::DecodedPhoto inMemory = imaging::decodePhotoBytes(photo.plain, box);
        ASSERT_TRUE(streamed.ok()) << streamed.error.toStdString();
        EXPECT_EQ(streamed.image, inMemory.image);
        EXPECT_EQ(streamed.fullSize, QSize(640, 480));
    }
}

// The file is cut after its header was checked: the decoder reports a damaged photo, and
// nothing escapes as an exception through it.
TEST(EncryptedPhotoDevice, AFileCutWhileItIsReadFailsCleanly)
{
    EncryptedJpeg photo;
    cipher::EncryptedPhotoReader reader(photo.keys, photo.path);
    ASSERT_EQ(reader.result(), cipher::ReadResult::Ok);
    // The header stays whole and 20000 bytes of what follows are kept, so the reader's earlier
    // check still holds and the failure comes in the middle of decoding.
    std::filesystem::resize_file(photo.path, cipher::HeaderLength + 20000);
    ui::EncryptedPhotoDevice device(reader);
    imaging::DecodedPhoto decoded;
    EXPECT_NO_THROW(decoded = imaging::decodePhotoDevice(device, QSize(200, 200)));
    EXPECT_FALSE(decoded.ok());
}

}  // namespace
