/*
 * Checks when a decode started ahead by PhotoDecodedAhead reaches a caller of decodePhotoFile. The
 * object is never passed to that call, so the two meet through state kept outside the test. The
 * first test tells a decode made ahead from a fresh one by changing the file's colour in between,
 * and the second follows a failure's reason along the same route.
 */
#include "ImagingTestSupport.h"

#include "imaging/PhotoDecodedAhead.h"

#include <QTemporaryDir>

#include <thread>

namespace umbravue::imaging {
namespace {

using namespace testing;

struct AskCase {
    const char* what;
    bool otherFile;
    QSize box;
    bool givesTheDecodeAhead;
};

// The file is written red, decoded ahead, then written blue: what decodePhotoFile gives says
// whether it was the decode made ahead. After the first request the file is always read anew.
TEST(PhotoDecodedAhead, IsHandedOverOnceAndOnlyForTheSameFileWithinTheSameBox)
{
    const QSize aheadBox(20, 20);
    const AskCase cases[] = {
        {"the same file within the same box", false, aheadBox, true},
        {"the same file within another box", false, QSize(10, 10), false},
        {"another file", true, aheadBox, false},
    };
    const auto filled = [](QColor colour) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        return encodeWithQt(picture, "jpeg", 95);
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QTemporaryDir dir;
        const QString path = writeFile(dir, "photo.jpg", filled(Qt::red));
        const QString other = writeFile(dir, "other.jpg", filled(Qt::blue));
        {
            PhotoDecodedAhead ahead(path, aheadBox);
            while (!ahead.ended()) std::this_thread::yield();
            writeFile(dir, "photo.jpg", filled(Qt::blue));
            const DecodedPhoto first = decodePhotoFile(c.otherFile ? other : path, c.box);
            ASSERT_TRUE(first.ok());
            // The 4:3 photo keeps its shape: 40 x 30 becomes 20 x 15 in the larger box, and 10 x
            // 7.5, rounded to 10 x 8, in the smaller.
            EXPECT_EQ(first.image.size(), c.box == aheadBox ? QSize(20, 15) : QSize(10, 8));
            EXPECT_TRUE(colourNear(first.image, 5, 5, c.givesTheDecodeAhead ? Qt::red : Qt::blue));
            // This request matches the path and box in every case, so blue here shows that even a
            // first request that did not match used up the decode.
            const DecodedPhoto again = decodePhotoFile(path, aheadBox);
            ASSERT_TRUE(again.ok());
            EXPECT_TRUE(colourNear(again.image, 5, 5, Qt::blue));
        }
        // Once it is gone, nothing is left to hand over.
        EXPECT_TRUE(colourNear(decodePhotoFile(path, aheadBox).image, 5, 5, Qt::blue));
    }
}

TEST(PhotoDecodedAhead, AFailedDecodeIsHandedOverWithItsReason)
{
    const QTemporaryDir dir;
    const QString path = writeFile(dir, "photo.jpg", QByteArray("not a photo at all"));
    PhotoDecodedAhead ahead(path, QSize(20, 20));
    const DecodedPhoto decoded = decodePhotoFile(path, QSize(20, 20));
    EXPECT_FALSE(decoded.ok());
    // Both texts could be equal by being empty, which the next check rules out.
    EXPECT_EQ(decoded.error, decodePhotoFileAsItIs(path, QSize(20, 20)).error);
    EXPECT_FALSE(decoded.error.isEmpty());
}

}  // namespace
}  // namespace umbravue::imaging
