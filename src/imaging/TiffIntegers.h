#pragma once
// The unsigned integers of a TIFF structure (a TIFF file's head, a photo's EXIF block), read in
// the byte order its header names. Both are outside input: every read is preceded by has().
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace umbravue::imaging {

class TiffIntegers {
public:
    // The integers of bytes that begin with a TIFF header ("II" or "MM", 42 in that byte order,
    // then the first directory's offset); none when they do not.
    static std::optional<TiffIntegers> ofHeader(QByteArrayView bytes)
    {
        if (bytes.size() < 8) return std::nullopt;
        const bool bigEndian = bytes.startsWith("MM");
        if (!bigEndian && !bytes.startsWith("II")) return std::nullopt;
        const TiffIntegers tiff(bytes, bigEndian);
        if (tiff.read(2, 2) != 42) return std::nullopt;
        return tiff;
    }

    // Where the first image directory begins, as the header says: not yet checked against
    // the bytes.
    std::uint32_t firstDirectory() const { return read(4, 4); }

    // Whether `size` bytes from `at` lie within the bytes (false for any negative or too
    // large value, without overflow).
    bool has(qsizetype at, qsizetype size) const
    {
        return at >= 0 && size >= 0 && at <= bytes_.size() - size;
    }

    // The integer of `width` bytes (1 to 4) at `at`, where has(at, width) holds.
    std::uint32_t read(qsizetype at, int width) const
    {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint32_t byte = std::uint8_t(bytes_[at + (bigEndian_ ? i : width - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    }

private:
    TiffIntegers(QByteArrayView bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    QByteArrayView bytes_;
    bool bigEndian_;
};

}  // namespace umbravue::imaging
