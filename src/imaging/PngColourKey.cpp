/*
 * Takes the transparent colour out of a 16-bit RGB PNG and applies it to the decoded picture.
 * separateColourKey walks the chunks and returns the key together with a copy of the file that
 * lacks the tRNS chunk. Once a picture is decoded, withColourKeyApplied clears the alpha of the
 * pixels that equal the key.
 */
#include "imaging/PngColourKey.h"

#include <QRgba64>

namespace umbravue::imaging {
namespace {

constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype SignatureBytes = 8;
// Length, type and checksum around every chunk's data.
constexpr qsizetype ChunkLengthBytes = 4, ChunkTypeBytes = 4, ChunkCrcBytes = 4;
constexpr qsizetype ChunkFrameBytes = ChunkLengthBytes + ChunkTypeBytes + ChunkCrcBytes;
// In IHDR's data: width (4), height (4), then bit depth and colour type.
constexpr qsizetype BitDepthAt = SignatureBytes + ChunkLengthBytes + ChunkTypeBytes + 8;
// The signature and the chunk's length and type take 16 bytes, width and height 8 more, so bit
// depth is at 24 and colour type at 25.
constexpr qsizetype ColourTypeAt = BitDepthAt + 1;
constexpr int TrueColour = 2;
constexpr qsizetype RgbKeyBytes = 6;

// The caller must make sure that four bytes follow at. The cast to an unsigned byte keeps values
// from 0x80 up from spreading their sign into the higher bits.
std::uint32_t bigEndian32(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

std::uint16_t bigEndian16(QByteArrayView bytes, qsizetype at)
{
    return std::uint16_t((std::uint8_t(bytes[at]) << 8) | std::uint8_t(bytes[at + 1]));
}

}  // namespace

bool isDeepRgbPng(QByteArrayView head)
{
    // The size test comes first because it keeps the fixed offsets after it within head; 26 bytes
    // are enough.
    return head.size() > ColourTypeAt && head.first(SignatureBytes) == QByteArrayView(Signature) &&
           head.sliced(SignatureBytes + ChunkLengthBytes, ChunkTypeBytes) == "IHDR" &&
           std::uint8_t(head[BitDepthAt]) == 16 && std::uint8_t(head[ColourTypeAt]) == TrueColour;
}

std::optional<KeyedPng> separateColourKey(QByteArrayView png)
{
    if (!isDeepRgbPng(png)) return std::nullopt;
    qsizetype at = SignatureBytes;
    // A chunk needs at least its 12 bytes of frame; this also keeps the subtraction in the length
    // check from going below zero.
    while (at + ChunkFrameBytes <= png.size()) {
        const std::uint32_t length = bigEndian32(png, at);
        if (length > std::uint32_t(png.size() - at - ChunkFrameBytes)) return std::nullopt;
        const QByteArrayView type = png.sliced(at + ChunkLengthBytes, ChunkTypeBytes);
        const qsizetype data = at + ChunkLengthBytes + ChunkTypeBytes;
        // With the usual 13 data bytes, the IHDR at 8 ends at 8 + 12 + 13 = 33, where the next
        // chunk starts.
        const qsizetype next = at + ChunkFrameBytes + qsizetype(length);
        // The transparent colour is only valid before the image data.
        if (type == "IDAT" || type == "IEND") return std::nullopt;
        if (type == "tRNS") {
            if (length != RgbKeyBytes) return std::nullopt;
            KeyedPng keyed;
            keyed.key = {bigEndian16(png, data), bigEndian16(png, data + 2),
                         bigEndian16(png, data + 4)};
            keyed.withoutKey.reserve(png.size() - (next - at));
            // The whole chunk goes, frame included: 18 bytes for a six-byte key. Each PNG checksum
            // covers its own chunk alone, so those of the remaining chunks still hold.
            keyed.withoutKey.append(png.first(at)).append(png.sliced(next));
            return keyed;
        }
        at = next;
    }
    return std::nullopt;
}

QImage withColourKeyApplied(QImage picture, const PngColourKey& key)
{
    // Plain 16-bit RGB arrives as RGBX64, whose filler is an opaque alpha: the same bytes.
    if (picture.format() == QImage::Format_RGBX64)
        picture.reinterpretAsFormat(QImage::Format_RGBA64);
    else
        picture = std::move(picture).convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y) {
        // scanLine detaches shared pixels, so other copies of the picture keep their alpha.
        auto* line = reinterpret_cast<QRgba64*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgba64 pixel = line[x];
            // All three channels must match in their full 16 bits: a red of 0x1235 does not match
            // a key of 0x1234. Just the alpha changes; the colour stays, as RGBA64 is not
            // premultiplied.
            if (pixel.red() == key.red && pixel.green() == key.green && pixel.blue() == key.blue)
                line[x].setAlpha(0);
        }
    }
    return picture;
}

}  // namespace umbravue::imaging
