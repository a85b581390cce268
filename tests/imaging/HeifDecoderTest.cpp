#include "HeifSamples.h"
#include "ImagingTestSupport.h"

#include "imaging/PhotoDecoder.h"

#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>
#include <string_view>
#include <vector>

namespace umbravue::imaging {
namespace {

using namespace testing;

// The cell of a contact sheet.
const QSize Cell(206, 154);

struct Sample {
    const char* name;
    QByteArray bytes;
    QImage expected;   // the source turned as the file tells
    double tolerance;  // mean difference a channel may show: the codec's loss
};

QImage turnedAnticlockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(-90));
}

QImage turnedClockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(90));
}

// Made once: the encoders take a while. Odd sizes, so libheif's padded planes and cropping
// are crossed. Tolerance: against the source, every sample here decodes with a mean
// difference of 0.3 to 0.6 a channel (HEVC at q 90; AV1 at quantiser 10 to 20, its alpha
// lossless), before and after scaling; a picture turned, mirrored, stretched or read with the
// wrong stride or alpha differs by 20 and more.
constexpr double CodecLoss = 1.5;

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> Samples = [] {
        const QImage photo = gradientPhoto(301, 203);
        const QImage large = gradientPhoto(641, 481);
        const QImage clear = gradientPhoto(301, 203, true);
        const QByteArray heic = encodeWithTool({photo}, "heif-enc", {"-q", "90"}, "heic");
        const QByteArray withThumbnail =
            encodeWithTool({large}, "heif-enc", {"-q", "90", "-t", "240"}, "heic");
        const QStringList av1 = {"--min", "10", "--max", "20", "-s", "8"};
        return std::vector<Sample>{
            {"plain.heic", heic, photo, CodecLoss},
            {"thumbnail.heic", withThumbnail, large, CodecLoss},
            // Only the primary image is turned: its thumbnail no longer shows the same picture.
            {"rotated-thumbnail.heic", withRotationProperty(withThumbnail, 1),
             turnedAnticlockwise(large), CodecLoss},
            {"rotated.heic", withRotationProperty(heic, 1), turnedAnticlockwise(photo), CodecLoss},
            // The colour matrix and range a file names (avifenc writes them in an nclx box,
            // heif-enc does not) decide how its samples become RGB.
            {"bt709-studio-range.avif",
             encodeWithTool({photo}, "avifenc",
                            av1 + QStringList{"--cicp", "1/13/1", "-r", "limited", "-y", "420"},
                            "avif"),
             photo, CodecLoss},
            {"bt601-subsampled.avif",
             encodeWithTool({photo}, "avifenc", av1 + QStringList{"--cicp", "1/13/6", "-y", "420"},
                            "avif"),
             photo, CodecLoss},
            {"rgb-coded.avif",
             encodeWithTool({photo}, "avifenc", av1 + QStringList{"--cicp", "1/13/0", "-y", "444"},
                            "avif"),
             photo, CodecLoss},
            {"alpha.avif", encodeWithTool({clear}, "avifenc", av1, "avif"), clear, CodecLoss},
            {"ten-bit.avif",
             encodeWithTool({photo}, "avifenc", av1 + QStringList{"-d", "10"}, "avif"), photo,
             CodecLoss},
            {"rotated.avif",
             encodeWithTool({photo}, "avifenc", av1 + QStringList{"--irot", "3"}, "avif"),
             turnedClockwise(photo), CodecLoss},
            {"mirrored.avif",
             encodeWithTool({photo}, "avifenc", av1 + QStringList{"--imir", "1"}, "avif"),
             photo.mirrored(true, false), CodecLoss},
            {"animated.avif",
             encodeWithTool({photo, photo.mirrored(true, true)}, "avifenc", av1, "avif"), photo,
             CodecLoss},
        };
    }();
    return Samples;
}

const Sample& sampleNamed(std::string_view name)
{
    const auto& all = samples();
    return *std::find_if(all.begin(), all.end(),
                         [&](const Sample& sample) { return sample.name == name; });
}

// A view box at most half the photo shrinks from blocks of the decoded planes; a cell a little
// smaller than the photo from every sample of them.
TEST(HeifDecoder, EveryKindDecodesUprightAtFullSizeAndInACellFromMemoryAndDevice)
{
    for (const Sample& sample : samples()) {
        for (const QSize box : {QSize(), Cell, QSize(100, 100)}) {
            SCOPED_TRACE(std::string(sample.name) + " in " + std::to_string(box.width()) + " x " +
                         std::to_string(box.height()));
            const QSize size = fitWithin(sample.expected.size(), box);
            const QImage expected =
                sample.expected.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            for (const DecodedPhoto& photo :
                 {decodePhotoBytes(sample.bytes, box), decodeThroughDevice(sample.bytes, box)}) {
                ASSERT_TRUE(photo.ok()) << photo.error.toStdString();
                EXPECT_EQ(photo.fullSize, sample.expected.size());
                EXPECT_EQ(photo.image.size(), size);
                // avifenc gives a sequence an opaque alpha plane: the alpha is compared below.
                if (sample.expected.hasAlphaChannel()) {
                    EXPECT_TRUE(photo.image.hasAlphaChannel());
                }
                EXPECT_LE(meanDifference(photo.image, expected), sample.tolerance);
            }
        }
    }
}

// The thumbnail is what a cell shows: with the primary image's coded bytes wiped, the full
// photo no longer decodes as it was, while the cell still shows the picture. heif-enc stores
// the primary image's bytes first in the media data, the thumbnail's (a few kilobytes) last.
TEST(HeifDecoder, ACellIsDecodedFromAThumbnailThatCoversIt)
{
    const Sample& sample = sampleNamed("thumbnail.heic");
    QByteArray heic = sample.bytes;
    const qsizetype media = heic.indexOf("mdat") + 4;
    ASSERT_GT(media, 4);
    const qsizetype primaryPart = (heic.size() - media) / 2;
    heic.replace(media + 16, primaryPart, QByteArray(primaryPart, '\0'));

    const DecodedPhoto full = decodePhotoBytes(heic);
    EXPECT_TRUE(!full.ok() || meanDifference(full.image, sample.expected) > 10);
    const DecodedPhoto cell = decodePhotoBytes(heic, Cell);
    ASSERT_TRUE(cell.ok()) << cell.error.toStdString();
    EXPECT_EQ(cell.fullSize, sample.expected.size());
    const QImage expected =
        sample.expected.scaled(cell.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(meanDifference(cell.image, expected), sample.tolerance);

    // A box the thumbnail does not cover takes the primary image.
    const QSize box(400, 300);
    const DecodedPhoto larger = decodePhotoBytes(heic, box);
    EXPECT_TRUE(
        !larger.ok() ||
        meanDifference(larger.image, sample.expected.scaled(fitWithin(sample.expected.size(), box),
                                                            Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation)) > 10);
}

void expectCleanFailure(const DecodedPhoto& photo)
{
    EXPECT_FALSE(photo.ok());
    EXPECT_EQ(photo.fullSize, QSize(0, 0));
    EXPECT_TRUE(photo.error.startsWith(QStringLiteral("Изображение повреждено или не читается: ")))
        << photo.error.toStdString();
    EXPECT_TRUE(readsInRussian(photo.error)) << photo.error.toStdString();
}

TEST(HeifDecoder, CutFilesAreRefusedAsDamaged)
{
    for (const Sample& sample : samples()) {
        // Cuts inside the boxes, and inside the primary image's coded bytes.
        for (const qsizetype cut : {qsizetype(40), qsizetype(100), sample.bytes.size() / 2,
                                    sample.bytes.size() * 3 / 4}) {
            SCOPED_TRACE(std::string(sample.name) + " cut at " + std::to_string(cut));
            expectCleanFailure(decodePhotoBytes(sample.bytes.left(cut), Cell));
            expectCleanFailure(decodeThroughDevice(sample.bytes.left(cut)));
        }
    }
}

// Flipped bits anywhere: a clean failure, or a picture of the announced size.
TEST(HeifDecoder, FlippedBitsNeverCrash)
{
    int decoded = 0;
    for (const Sample& sample : samples()) {
        QRandomGenerator random(7);
        for (int round = 0; round < 20; ++round) {
            QByteArray bytes = sample.bytes;
            for (int flip = 0; flip < 4; ++flip) {
                const auto at = qsizetype(random.bounded(quint32(bytes.size())));
                bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
            }
            SCOPED_TRACE(std::string(sample.name) + " round " + std::to_string(round));
            for (const QSize box : {QSize(), Cell}) {
                const DecodedPhoto photo = decodeThroughDevice(bytes, box);
                if (photo.ok())
                    EXPECT_EQ(photo.image.size(), fitWithin(photo.fullSize, box));
                else
                    EXPECT_EQ(photo.fullSize, QSize(0, 0));
                if (!photo.ok())
                    EXPECT_TRUE(readsInRussian(photo.error)) << photo.error.toStdString();
                decoded += photo.ok();
            }
        }
    }
    EXPECT_GT(decoded, 0);  // the flips did reach the decoders
}

// 20000 x 20000 passes libheif's own limits; the photo is refused for its size before its
// 1.6 GB are asked for, and the text names it.
TEST(HeifDecoder, AnnouncedSizeAbovePixelLimitIsRefused)
{
    for (const Sample& sample : {sampleNamed("plain.heic"), sampleNamed("alpha.avif")}) {
        SCOPED_TRACE(sample.name);
        const QByteArray huge = withAnnouncedSize(sample.bytes, 20000, 20000);
        for (const DecodedPhoto& photo :
             {decodePhotoBytes(huge), decodeThroughDevice(huge, Cell)}) {
            EXPECT_FALSE(photo.ok());
            EXPECT_EQ(photo.error,
                      QStringLiteral("Изображение слишком велико: 20000 × 20000 пикселей"));
        }
    }
}

}  // namespace
}  // namespace umbravue::imaging
