/*
 * Decodes 16-bit, masked 32-bit and short-table OS/2 bitmaps from memory into a QImage.
 * readOwnBitmap first asks ownsBitmap, whose length check also covers the fixed header fields that
 * readLayout goes on to read. readLayout fills a Layout with either a colour table or channel
 * masks. Dimensions, pixel limit and file length are checked before the picture is allocated. Only
 * then does each stored pixel go through pixelAt and colourOf, which rely on those checks.
 */
#include "imaging/OwnBitmapReader.h"

#include "imaging/DecodeFailures.h"
#include "imaging/PhotoDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace umbravue::imaging {
namespace {

constexpr qsizetype FileHeaderBytes = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;  // OS/2's header: 16-bit sizes, 3-byte colours
constexpr std::uint32_t RgbCompression = 0, BitFieldsCompression = 3, AlphaBitFieldsCompression = 6;

// Checks no bounds: the caller must know that at + size lies within bytes. The cast to uint8_t
// keeps a byte of 0x80 or more from being sign-extended where char is signed.
std::uint32_t littleEndian(QByteArrayView bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

bool isInfoHeader(std::uint32_t size)
{
    // BITMAPINFOHEADER and its V2, V3, V4 and V5 extensions.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One channel's mask: where it starts and its largest value (0 for no mask).
struct Channel {
    int shift = 0;
    std::uint32_t top = 0;

    // The channel of a pixel widened to 0..255 by scaling, rounded; `absent` without a mask.
    int of(std::uint32_t pixel, int absent) const
    {
        if (top == 0) return absent;
        // 64 bits, since v * 255 can overflow 32 for masks wider than 24 bits. With five bits top
        // is 31, so 16 gives (4080 + 15) / 31 = 132 and 31 gives 255.
        const std::uint64_t v = (pixel >> shift) & top;
        return int((v * 255 + top / 2) / top);
    }
};

// A mask is one run of ones (or none) within the pixel's bits.
bool toChannel(std::uint32_t mask, int bitsPerPixel, Channel* channel)
{
    // The channel keeps top 0, which makes of() answer with its `absent` value.
    if (mask == 0) return true;
    // The first test also keeps the shift below 32, where it would be undefined.
    if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0) return false;
    const int shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> shift;
    // A run of ones shares no bit with its successor: 0x7C00 gives top 31, and 31 & 32 is 0.
    // 0x0505 leaves 0x504 and is refused. A full 32-bit mask wraps to 0 and passes.
    if ((top & (top + 1)) != 0) return false;
    *channel = {shift, top};
    return true;
}

struct Layout {
    std::int64_t width = 0, height = 0;  // height negative for lines stored top down
    int bitsPerPixel = 0;
    std::uint32_t pixelsAt = 0;
    std::array<Channel, 4> channels{};  // red, green, blue, alpha
    std::vector<QRgb> colours;          // OS/2 colour tables
};

// The masks of a 16- or 32-bit bitmap: the defaults without bit fields (5-5-5 for 16 bits),
// else those that follow the info header (where the V2 and later headers hold them too).
bool readMasks(QByteArrayView bytes, std::uint32_t headerSize, std::uint32_t compression,
               Layout* layout, QString* reason)
{
    std::array<std::uint32_t, 4> masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression != RgbCompression) {
        const bool alpha = compression == AlphaBitFieldsCompression || headerSize >= 56;
        const qsizetype at = FileHeaderBytes + 40;
        // The masks start at byte 54, so three need 66 bytes and four need 70, more than
        // ownsBitmap has vouched for.
        if (bytes.size() < at + (alpha ? 16 : 12)) {
            *reason = QStringLiteral("маски каналов BMP обрезаны");
            return false;
        }
        for (int i = 0; i < (alpha ? 4 : 3); ++i)
            masks[std::size_t(i)] = littleEndian(bytes, at + 4 * i, 4);
    }
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        // Two channels may not claim the same bit. Zero masks never collide, so an absent channel
        // passes.
        if ((seen & masks[i]) != 0 ||
            !toChannel(masks[i], layout->bitsPerPixel, &layout->channels[i])) {
            *reason = QStringLiteral("недопустимые маски каналов BMP");
            return false;
        }
        seen |= masks[i];
    }
    return true;
}

bool readLayout(QByteArrayView bytes, Layout* layout, QString* reason)
{
    layout->pixelsAt = littleEndian(bytes, 10, 4);
    const std::uint32_t headerSize = littleEndian(bytes, FileHeaderBytes, 4);
    if (headerSize == CoreHeaderBytes) {
        layout->width = littleEndian(bytes, 18, 2);
        layout->height = littleEndian(bytes, 20, 2);
        layout->bitsPerPixel = int(littleEndian(bytes, 24, 2));
        const qsizetype tableAt = FileHeaderBytes + CoreHeaderBytes;
        if (layout->pixelsAt < tableAt) {
            *reason = QStringLiteral("пиксели BMP внутри заголовка");
            return false;
        }
        // Must come before the loop below: the table ends by pixelsAt, so this keeps its reads
        // inside the file.
        if (layout->pixelsAt > bytes.size()) {
            *reason = QStringLiteral("файл BMP обрезан");
            return false;
        }
        // The table's length is taken from the gap before the pixels, capped by the depth:
        // pixelsAt 50 at 4 bits gives min(24 / 3, 16) = 8 colours, each stored blue, green, red.
        const std::int64_t count =
            std::min<std::int64_t>((std::int64_t(layout->pixelsAt) - tableAt) / 3,
                                   std::int64_t(1) << layout->bitsPerPixel);
        for (std::int64_t i = 0; i < count; ++i) {
            const qsizetype at = tableAt + qsizetype(i) * 3;
            layout->colours.push_back(qRgb(std::uint8_t(bytes[at + 2]), std::uint8_t(bytes[at + 1]),
                                           std::uint8_t(bytes[at])));
        }
        return true;
    }
    // The casts bring back the sign: a height stored as 0xFFFFFFFF is -1, one line stored top
    // down.
    layout->width = std::int32_t(littleEndian(bytes, 18, 4));
    layout->height = std::int32_t(littleEndian(bytes, 22, 4));
    layout->bitsPerPixel = int(littleEndian(bytes, 28, 2));
    return readMasks(bytes, headerSize, littleEndian(bytes, 30, 4), layout, reason);
}

std::uint32_t pixelAt(const uchar* line, int x, int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 32:
        return std::uint32_t(line[4 * x]) | std::uint32_t(line[4 * x + 1]) << 8 |
               std::uint32_t(line[4 * x + 2]) << 16 | std::uint32_t(line[4 * x + 3]) << 24;
    case 16:
        return std::uint32_t(line[2 * x]) | std::uint32_t(line[2 * x + 1]) << 8;
    default: {  // 1, 4 or 8 bits of a colour index, the first pixel in the high bits
        // At 4 bits, x = 1 gives bit 4 and shift 0, the low half of byte 0. At 1 bit, x = 10 gives
        // byte 1 and shift 5.
        const int bit = x * bitsPerPixel;
        return (line[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1);
    }
    }
}

QRgb colourOf(const Layout& layout, std::uint32_t pixel)
{
    // An index past the end of a short table is drawn black.
    if (layout.bitsPerPixel <= 8)
        return pixel < layout.colours.size() ? layout.colours[pixel] : qRgb(0, 0, 0);
    const auto& c = layout.channels;
    return qRgba(c[0].of(pixel, 0), c[1].of(pixel, 0), c[2].of(pixel, 0), c[3].of(pixel, 255));
}

}  // namespace

bool ownsBitmap(QByteArrayView head)
{
    if (head.size() < OwnBitmapSniffBytes || !head.startsWith("BM")) return false;
    const std::uint32_t headerSize = littleEndian(head, FileHeaderBytes, 4);
    if (headerSize == CoreHeaderBytes) {
        const std::uint32_t bits = littleEndian(head, 24, 2);
        // Signed, so a pixelsAt inside the header still counts as a short table and is left for
        // readLayout to refuse. At 4 bits, pixelsAt 74 means all 16 colours, and the bitmap is not
        // claimed.
        const std::int64_t colours =
            (std::int64_t(littleEndian(head, 10, 4)) - FileHeaderBytes - CoreHeaderBytes) / 3;
        return (bits == 1 || bits == 4 || bits == 8) && colours < (std::int64_t(1) << bits);
    }
    if (!isInfoHeader(headerSize)) return false;
    const std::uint32_t bits = littleEndian(head, 28, 2), compression = littleEndian(head, 30, 4);
    const bool fields =
        compression == BitFieldsCompression || compression == AlphaBitFieldsCompression;
    return (bits == 16 && (fields || compression == RgbCompression)) || (bits == 32 && fields);
}

QImage readOwnBitmap(QByteArrayView bytes, QString* error)
{
    Layout layout;
    QString reason;
    auto damaged = [&](const QString& why) {
        *error = damagedPhotoText(why);
        return QImage();
    };
    if (!ownsBitmap(bytes)) return damaged(QStringLiteral("заголовок BMP не читается"));
    if (!readLayout(bytes, &layout, &reason)) return damaged(reason);
    // In 64 bits even a height of -2^31 has an absolute value, and width * lines below cannot
    // overflow.
    const std::int64_t lines = std::abs(layout.height);
    if (layout.width <= 0 || lines == 0) return damaged(QStringLiteral("недопустимый размер BMP"));
    if (layout.width * lines > MaxPhotoPixels) {
        *error = photoTooLargeText(layout.width, lines);
        return {};
    }
    // Lines are padded to 4 bytes: three 16-bit pixels take (48 + 31) / 32 * 4 = 8.
    const std::int64_t stride = (layout.width * layout.bitsPerPixel + 31) / 32 * 4;
    // This one check bounds every line the loop below reads.
    if (std::int64_t(layout.pixelsAt) + stride * lines > bytes.size())
        return damaged(QStringLiteral("файл BMP обрезан"));
    const bool alpha = layout.channels[3].top != 0;
    QImage picture(int(layout.width), int(lines),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull()) {
        *error = noPhotoMemoryText();
        return picture;
    }
    const auto* data = reinterpret_cast<const uchar*>(bytes.data()) + layout.pixelsAt;
    for (int y = 0; y < picture.height(); ++y) {
        // Lines are stored bottom up unless the height is negative.
        const std::int64_t stored = layout.height > 0 ? lines - 1 - y : y;
        const uchar* line = data + stored * stride;
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            out[x] = colourOf(layout, pixelAt(line, x, layout.bitsPerPixel));
    }
    return picture;
}

}  // namespace umbravue::imaging
