/*
 * Planar luma and chroma are packed into 32-bit lines, an AreaShrinker averages those lines down
 * to the target, and the small result is converted to RGB where it stands. shrinkSubsampled picks
 * one of two feeders: one line per luma row, or one line per chroma row when the target is small
 * enough. The shrinker is built for the size that the chosen feeder delivers, so the two choices
 * must stay in step. Until toRgb has run, the picture taken from the shrinker holds luma and
 * chroma, not colours.
 */
#include "imaging/SubsampledShrinker.h"

#include "imaging/AreaShrinker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace umbravue::imaging {
namespace {

// A line of the shrinker's input: luma, blue and red chroma in its first three bytes.
inline std::uint32_t packed(int luma, int blue, int red)
{
    // Each value must lie in 0..255, or it would spill into its neighbour's byte. Luma 16, blue
    // 128 and red 255 give 0x00FF8010.
    return std::uint32_t(luma) | std::uint32_t(blue) << 8 | std::uint32_t(red) << 16;
}

// Every luma sample, with the chroma of the block it belongs to.
void shrinkWhole(const SubsampledPlanes& planes, AreaShrinker& shrinker)
{
    std::vector<std::uint32_t> line(std::size_t(planes.size.width()));
    for (int y = 0; y < planes.size.height(); ++y) {
        const std::uint8_t* luma = planes.luma + std::ptrdiff_t(y) * planes.lumaStride;
        // Two luma rows share a chroma row: rows 4 and 5 both read chroma row 2. Widening before
        // the multiplication keeps the offset of a large plane from overflowing int.
        const std::ptrdiff_t chromaRow = std::ptrdiff_t(y / 2) * planes.chromaStride;
        const std::uint8_t* blue = planes.blueChroma + chromaRow;
        const std::uint8_t* red = planes.redChroma + chromaRow;
        for (int x = 0; x < planes.size.width(); ++x)
            line[std::size_t(x)] = packed(luma[x], blue[x / 2], red[x / 2]);
        shrinker.addLine(line.data());
    }
}

// One sample per chroma block: the block's luma averaged (a last odd row or column
// counted twice, as the chroma sample covers it alone).
void shrinkByBlocks(const SubsampledPlanes& planes, QSize blocks, AreaShrinker& shrinker)
{
    std::vector<std::uint32_t> line(std::size_t(blocks.width()));
    const int lastColumn = planes.size.width() - 1, lastRow = planes.size.height() - 1;
    for (int by = 0; by < blocks.height(); ++by) {
        const std::uint8_t* upper = planes.luma + std::ptrdiff_t(2 * by) * planes.lumaStride;
        const std::uint8_t* lower =
            planes.luma + std::ptrdiff_t(std::min(2 * by + 1, lastRow)) * planes.lumaStride;
        const std::ptrdiff_t chromaRow = std::ptrdiff_t(by) * planes.chromaStride;
        const std::uint8_t* blue = planes.blueChroma + chromaRow;
        const std::uint8_t* red = planes.redChroma + chromaRow;
        for (int bx = 0; bx < blocks.width(); ++bx) {
            // With 5 columns the last block has left 4 and right min(5, 4) = 4, so no read passes
            // the last column.
            const int left = 2 * bx, right = std::min(2 * bx + 1, lastColumn);
            const int sum = upper[left] + upper[right] + lower[left] + lower[right];
            // Adding 2 rounds to the nearest: a sum of 42 gives 11, not 10. The largest sum, 1020,
            // still gives 255 and fits its byte.
            line[std::size_t(bx)] = packed((sum + 2) / 4, blue[bx], red[bx]);
        }
        shrinker.addLine(line.data());
    }
}

inline int clampedByte(float value)
{
    // Strong chroma can push a channel outside the byte range: luma 255 with cr 127 gives a red of
    // about 433, which becomes 255.
    return std::clamp(int(std::lround(value)), 0, 255);
}

// Turns the shrunk luma and chroma (BT.601, full range), in place, into 0xffRRGGBB.
void toRgb(QImage& picture)
{
    // The luma weights add up to 1, and the other factors follow from them: about 1.402 for red
    // and 1.772 for blue, with green solved from what remains of luma. Chroma of 128 becomes 0
    // below, so grey stays exactly grey.
    constexpr float Red = 0.299f, Blue = 0.114f, Green = 1.0f - Red - Blue;
    constexpr float RedFromRed = 2.0f * (1.0f - Red), BlueFromBlue = 2.0f * (1.0f - Blue);
    constexpr float GreenFromBlue = -2.0f * Blue * (1.0f - Blue) / Green;
    constexpr float GreenFromRed = -2.0f * Red * (1.0f - Red) / Green;
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t p = pixels[x];
            const float l = float(p & 0xFF);
            const float cb = float((p >> 8) & 0xFF) - 128.0f;
            const float cr = float((p >> 16) & 0xFF) - 128.0f;
            pixels[x] = qRgb(clampedByte(l + RedFromRed * cr),
                             clampedByte(l + GreenFromBlue * cb + GreenFromRed * cr),
                             clampedByte(l + BlueFromBlue * cb));
        }
    }
}

}  // namespace

QImage shrinkSubsampled(const SubsampledPlanes& planes, QSize to)
{
    const QSize blocks((planes.size.width() + 1) / 2, (planes.size.height() + 1) / 2);
    // Blocks are rounded up, so this test also ensures that they cover the target. From 5 columns
    // (3 blocks), a target 2 wide goes by blocks, while one 3 wide needs every luma sample.
    const bool byBlocks =
        to.width() * 2 <= planes.size.width() && to.height() * 2 <= planes.size.height();
    AreaShrinker shrinker(byBlocks ? blocks : planes.size, to);
    if (byBlocks)
        shrinkByBlocks(planes, blocks, shrinker);
    else
        shrinkWhole(planes, shrinker);
    QImage picture = shrinker.take();
    toRgb(picture);
    return picture;
}

}  // namespace umbravue::imaging
