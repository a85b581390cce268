// What a WebP file codes is told by its chunks, as libwebp's own tools write them, and by
// nothing else: a lossless picture, a lossy one (with or without separate transparency), an
// animation, or no WebP at all.
#include "ImagingTestSupport.h"

#include "imaging/WebpCoding.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <algorithm>

namespace umbravue::imaging {
namespace {

using namespace testing;

QImage opaquePhoto()
{
    return translucentPhoto().convertToFormat(QImage::Format_RGB32);
}

WebpCoding codingOf(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const qint64 at = std::min<qint64>(5, copy.size());
    buffer.seek(at);
    const WebpCoding coding = webpCoding(buffer);
    EXPECT_EQ(buffer.pos(), at);  // left where it was
    return coding;
}

TEST(WebpCoding, TheChunksTellLosslessFromLossyAndAnimated)
{
    QByteArray animatedUnflagged = animatedWebp();
    ASSERT_EQ(animatedUnflagged.mid(12, 4), "VP8X");
    animatedUnflagged[20] = char(animatedUnflagged[20] & ~0x02);  // ANIM and ANMF remain
    const QByteArray lossless = encodeWithCwebp(opaquePhoto(), {"-lossless"});
    QTemporaryDir dir;
    const QString xmp = writeFile(dir, "photo.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    const QByteArray losslessWithMetadata =
        convertWithProgram("webpmux", lossless, "plain.webp", "photo.webp",
                           {"-set", "xmp", xmp, "{in}", "-o", "{out}"});
    ASSERT_EQ(losslessWithMetadata.mid(12, 4), "VP8X");
    const QByteArray lossyAlpha = encodeWithCwebp(translucentPhoto(), {"-q", "80"});
    ASSERT_EQ(lossyAlpha.mid(30, 4), "ALPH");
    const struct {
        const char* name;
        QByteArray bytes;
        WebpCoding coding;
    } cases[] = {
        {"lossless", lossless, WebpCoding::Lossless},
        {"lossless alpha", encodeWithCwebp(translucentPhoto(), {"-lossless"}),
         WebpCoding::Lossless},
        // The extended header, then the lossless picture and its metadata.
        {"lossless with metadata", losslessWithMetadata, WebpCoding::Lossless},
        {"lossy", encodeWithCwebp(opaquePhoto(), {"-q", "80"}), WebpCoding::Lossy},
        // The extended header, the lossless alpha chunk, then the lossy picture.
        {"lossy alpha", lossyAlpha, WebpCoding::Lossy},
        {"animated", animatedWebp(), WebpCoding::Animated},
        {"animated unflagged", animatedUnflagged, WebpCoding::Animated},
        {"png", encodeWithQt(opaquePhoto(), "png"), WebpCoding::NotWebp},
        {"header only", lossless.left(12), WebpCoding::NotWebp},
        {"cut in a chunk header", lossless.left(16), WebpCoding::NotWebp},
        {"empty", {}, WebpCoding::NotWebp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codingOf(c.bytes), c.coding);
    }
}

}  // namespace
}  // namespace umbravue::imaging
