// The lossless transform against TurboJPEG's own transform of the same photos: the same
// photos are refused, and the accepted ones decode to the same pixels.
#include "imaging/LosslessJpegTurn.h"
#include "imaging/JpegBlockSymmetry.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <memory>
#include <optional>
#include <vector>

namespace umbravue::imaging {
namespace {

// One symmetry given both ways: as the matrix our transform takes and as the operation TurboJPEG
// takes.
struct Operation {
    // Read row by row: {0, -1, 1, 0} sends (x, y) to (-y, x), so right goes to down, the clockwise
    // turn of TJXOP_ROT90.
    PlaneSymmetry symmetry;
    TJXOP op;
    const char* name;
};

// TurboJPEG's operations as matrices on (x right, y down).
const Operation Operations[] = {
    {{1, 0, 0, 1}, TJXOP_NONE, "none"},
    {{-1, 0, 0, 1}, TJXOP_HFLIP, "mirror left-right"},
    {{1, 0, 0, -1}, TJXOP_VFLIP, "mirror top-bottom"},
    {{0, 1, 1, 0}, TJXOP_TRANSPOSE, "transpose"},
    {{0, -1, -1, 0}, TJXOP_TRANSVERSE, "transverse"},
    {{0, -1, 1, 0}, TJXOP_ROT90, "right"},
    {{-1, 0, 0, -1}, TJXOP_ROT180, "half turn"},
    {{0, 1, -1, 0}, TJXOP_ROT270, "left"},
};

using Handle = std::unique_ptr<void, int (*)(void*)>;

// A busy picture, so that every coefficient of every block has something to carry.
QByteArray compress(int width, int height, int subsampling, int flags)
{
    std::vector<unsigned char> rgb(std::size_t(width * height * 3));
    unsigned seed = 7;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        // A gradient over the columns plus noise of 0..31 from the top five bits of seed. The
        // widest photo here, 64, reaches 63 * 3 + 31 = 220, so the byte does not wrap. The fixed
        // seed repeats the picture on every run.
        rgb[i] = static_cast<unsigned char>((i / 3 % std::size_t(width)) * 3 + (seed >> 27));
    }
    Handle handle(tjInitCompress(), tjDestroy);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(handle.get(), rgb.data(), width, 0, height, TJPF_RGB, &out,
                                   &size, subsampling, 85, flags);
    QByteArray jpeg =
        status == 0 ? QByteArray(reinterpret_cast<char*>(out), qsizetype(size)) : QByteArray();
    tjFree(out);
    return jpeg;
}

std::optional<QByteArray> turboTransform(const QByteArray& jpeg, TJXOP op)
{
    Handle handle(tjInitTransform(), tjDestroy);
    tjtransform transform{};
    transform.op = op;
    // TJXOPT_PERFECT makes tjTransform() fail where partial MCUs at an edge cannot be moved
    // exactly, instead of leaving that edge untransformed; this failure is the refusal that ours
    // is held against.
    transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int status =
        tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), 1, &out, &size, &transform, 0);
    std::optional<QByteArray> result;
    if (status == 0) result = QByteArray(reinterpret_cast<char*>(out), qsizetype(size));
    tjFree(out);
    return result;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Sides count as well as bytes, so 48 x 32 and 32 x 48 differ although both hold 4608 bytes.
    friend bool operator==(const Pixels&, const Pixels&) = default;
};

// A failure gives 0 x 0 without pixels. Two failures would therefore compare equal, which is why
// the test first asserts that the expected width is above 0.
Pixels decode(const QByteArray& jpeg)
{
    Handle handle(tjInitDecompress(), tjDestroy);
    Pixels pixels;
    int subsampling = 0, colourspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    if (tjDecompressHeader3(handle.get(), data, size, &pixels.width, &pixels.height, &subsampling,
                            &colourspace) != 0)
        return {};
    pixels.rgb.resize(std::size_t(pixels.width * pixels.height * 3));
    if (tjDecompress2(handle.get(), data, size, pixels.rgb.data(), pixels.width, 0, pixels.height,
                      TJPF_RGB, 0) != 0)
        return {};
    return pixels;
}

TEST(LosslessJpegTurn, AgreesWithTurboJpegOnEveryLayoutAndSymmetry)
{
    // Whether an edge is partial decides what can be moved. 4:2:0 has MCUs of 16 x 16: 42 = 2 * 16
    // + 10 leaves a partial column, so a left-right mirror of 42 x 48 is refused, while 48 = 3 *
    // 16 lets the top-bottom mirror pass.
    const struct {
        const char* name;
        int width, height, subsampling, flags;
    } photos[] = {
        {"4:2:0 whole MCUs", 48, 32, TJSAMP_420, 0},
        {"4:2:0 partial both ways", 50, 35, TJSAMP_420, 0},
        {"4:2:0 partial width", 42, 48, TJSAMP_420, 0},
        {"4:2:2 partial height", 32, 44, TJSAMP_422, 0},
        {"4:4:0 whole MCUs", 24, 32, TJSAMP_440, 0},
        {"4:4:4 partial both ways", 27, 13, TJSAMP_444, 0},
        {"greyscale", 24, 40, TJSAMP_GRAY, 0},
        {"progressive 4:2:0", 64, 48, TJSAMP_420, TJFLAG_PROGRESSIVE},
    };
    for (const auto& photo : photos) {
        const QByteArray jpeg = compress(photo.width, photo.height, photo.subsampling, photo.flags);
        ASSERT_FALSE(jpeg.isEmpty()) << photo.name;
        for (const Operation& operation : Operations) {
            SCOPED_TRACE(std::string(photo.name) + ", " + operation.name);
            const std::optional<QByteArray> ours =
                transformJpegLosslessly(jpeg, operation.symmetry);
            const std::optional<QByteArray> theirs = turboTransform(jpeg, operation.op);
            // Refusals must agree too. Past this line both or neither hold a value, so checking
            // ours is enough before theirs is dereferenced.
            ASSERT_EQ(ours.has_value(), theirs.has_value());
            if (!ours) continue;
            const Pixels expected = decode(*theirs);
            ASSERT_GT(expected.width, 0);
            // Pixels are compared, not files, because the same coefficients may be coded in
            // different bytes.
            EXPECT_EQ(decode(*ours), expected);
        }
    }
}

TEST(LosslessJpegTurn, RefusesDamagedDataAndMatricesThatAreNoSymmetry)
{
    const QByteArray jpeg = compress(48, 32, TJSAMP_420, 0);
    EXPECT_FALSE(transformJpegLosslessly(jpeg.left(jpeg.size() / 2), QuarterTurnRight));
    EXPECT_FALSE(transformJpegLosslessly(QByteArray("not a photo"), QuarterTurnRight));
    EXPECT_FALSE(transformJpegLosslessly(QByteArray(), QuarterTurnRight));
    // A shear, a stretch, the zero matrix and a transpose with an extra 1. The first and last have
    // determinants 1 and -1, as true symmetries do, so a determinant check alone would let them
    // through.
    for (const PlaneSymmetry matrix : {PlaneSymmetry{1, 1, 0, 1}, PlaneSymmetry{2, 0, 0, 1},
                                       PlaneSymmetry{0, 0, 0, 0}, PlaneSymmetry{0, 1, 1, 1}})
        EXPECT_FALSE(transformJpegLosslessly(jpeg, matrix));
}

}  // namespace
}  // namespace umbravue::imaging
