/*
 * Decodes a grey TIFF with one alpha channel, held in memory, into a QImage at 8 or 16 bits a
 * sample. libtiff reaches the bytes through client callbacks that share one MemoryFile, whose
 * position moves with reads and seeks. The tags are checked first, and a layout not handled here
 * gives nullopt; only then is the picture allocated and filled line by line by readLines. The
 * sample type readLines is instantiated with must match the picture's format, because it decides
 * how wide a pixel is written.
 */
#include "imaging/GreyAlphaTiff.h"

#include "base/Wipe.h"
#include "imaging/DecodeFailures.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/TiffIntegers.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace umbravue::imaging {
namespace {

// The bytes as libtiff's client file: read in place, never written.
struct MemoryFile {
    QByteArrayView bytes;
    toff_t at = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // The position is capped at the size before subtracting, since toff_t is unsigned and a
    // position past the end would wrap to a huge remainder. With 100 bytes, position 90 and a
    // request for 20, left is 10 and 10 bytes are copied.
    const toff_t left = toff_t(file->bytes.size()) - std::min(file->at, toff_t(file->bytes.size()));
    const tmsize_t count = tmsize_t(std::min(toff_t(std::max<tmsize_t>(size, 0)), left));
    std::memcpy(buffer, file->bytes.data() + file->at, std::size_t(count));
    file->at += toff_t(count);
    return count;
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR   ? file->at
                        : whence == SEEK_END ? toff_t(file->bytes.size())
                                             : 0;
    // The position is not limited here: one past the end is accepted, and readMemory then finds
    // nothing left and returns 0.
    file->at = base + offset;
    return file->at;
}

int closeNothing(thandle_t)
{
    // The bytes belong to the caller, so closing has nothing to release and reports success.
    return 0;
}

toff_t memorySize(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile*>(handle)->bytes.size());
}

// libtiff's complaints about outside input are not the program's output.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    // A nonzero result tells libtiff the message is dealt with, so its global handlers are not
    // called as well.
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// T must be exactly the type libtiff stores for the tag, because the pointer passes through
// variable arguments unchecked. A tag missing from the file gives libtiff's own default where it
// has one, and `absent` otherwise.
template <typename T> T field(TIFF* tiff, ttag_t tag, T absent)
{
    T value = absent;
    if (TIFFGetFieldDefaulted(tiff, tag, &value) != 1) return absent;
    return value;
}

// The lines of a strip-stored grey+alpha picture, grey flipped where 0 is white.
template <typename Sample>
bool readLines(TIFF* tiff, QImage& picture, bool separate, bool whiteIsZero, bool premultiplied)
{
    constexpr std::uint32_t Top = (1u << (8 * sizeof(Sample))) - 1;
    const int width = picture.width();
    // Interleaved lines put both samples in `grey`, two per pixel, and leave `alpha` empty;
    // separate planes get one vector each.
    std::vector<Sample> grey(std::size_t(width) * (separate ? 1 : 2)), alpha(separate ? width : 0);
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    if (lineBytes < tmsize_t(grey.size() * sizeof(Sample))) return false;
    std::vector<unsigned char> line(static_cast<std::size_t>(lineBytes));
    // The decoded samples are the photo's: wiped whatever way the reading ends.
    struct Wiper {
        std::vector<unsigned char>& line;
        std::vector<Sample>& grey;
        std::vector<Sample>& alpha;
        // The wiper is declared after the three vectors, so it is destroyed before them and clears
        // their memory while they still own it.
        ~Wiper()
        {
            base::wipe(line.data(), line.size());
            base::wipe(grey.data(), grey.size() * sizeof(Sample));
            base::wipe(alpha.data(), alpha.size() * sizeof(Sample));
        }
    } wiper{line, grey, alpha};
    for (int y = 0; y < picture.height(); ++y) {
        if (TIFFReadScanline(tiff, line.data(), std::uint32_t(y), 0) < 0) return false;
        // libtiff has already put 16-bit samples into the machine's byte order, so a plain copy is
        // enough.
        std::memcpy(grey.data(), line.data(), grey.size() * sizeof(Sample));
        if (separate) {
            if (TIFFReadScanline(tiff, line.data(), std::uint32_t(y), 1) < 0) return false;
            std::memcpy(alpha.data(), line.data(), alpha.size() * sizeof(Sample));
        }
        for (int x = 0; x < width; ++x) {
            // In an interleaved line pixel 3 has its grey at index 6 and its alpha at index 7.
            std::uint32_t g = separate ? grey[std::size_t(x)] : grey[2 * std::size_t(x)];
            const std::uint32_t a = separate ? alpha[std::size_t(x)] : grey[2 * std::size_t(x) + 1];
            // White is the alpha itself when the grey is premultiplied.
            if (whiteIsZero) g = (premultiplied ? a : Top) - std::min(g, premultiplied ? a : Top);
            if constexpr (sizeof(Sample) == 1)
                reinterpret_cast<QRgb*>(picture.scanLine(y))[x] =
                    qRgba(int(g), int(g), int(g), int(a));
            else
                reinterpret_cast<QRgba64*>(picture.scanLine(y))[x] =
                    QRgba64::fromRgba64(quint16(g), quint16(g), quint16(g), quint16(a));
        }
    }
    return true;
}

}  // namespace

bool looksLikeTiff(QByteArrayView head)
{
    return TiffIntegers::ofHeader(head).has_value();
}

std::optional<QImage> readGreyAlphaTiff(QByteArrayView bytes, QString* error)
{
    if (!looksLikeTiff(bytes)) return std::nullopt;
    // Must outlive the TIFF handle, which keeps a pointer to it; declared earlier, it is destroyed
    // later.
    MemoryFile file{bytes};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    const std::unique_ptr<TIFF, TiffCloser> tiff(
        TIFFClientOpenExt("photo", "rm", &file, readMemory, writeNothing, seekMemory, closeNothing,
                          memorySize, nullptr, nullptr, options));
    // The options matter only while opening, so they are freed whether or not it succeeded.
    TIFFOpenOptionsFree(options);
    if (!tiff) return std::nullopt;  // Qt's reader says what is wrong with it
    TIFF* t = tiff.get();
    const auto photometric = field<std::uint16_t>(t, TIFFTAG_PHOTOMETRIC, 0xFFFF);
    std::uint16_t extraCount = 0;
    // Points into memory libtiff owns, valid while the handle is open; extra[0] may be read only
    // once the count is known to be 1.
    std::uint16_t* extra = nullptr;
    if (field<std::uint16_t>(t, TIFFTAG_SAMPLESPERPIXEL, 1) != 2 ||
        (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE) ||
        TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) != 1 || extraCount != 1 ||
        (extra[0] != EXTRASAMPLE_ASSOCALPHA && extra[0] != EXTRASAMPLE_UNASSALPHA) ||
        TIFFIsTiled(t) || field<std::uint16_t>(t, TIFFTAG_ORIENTATION, 1) != ORIENTATION_TOPLEFT)
        return std::nullopt;
    const auto bits = field<std::uint16_t>(t, TIFFTAG_BITSPERSAMPLE, 1);
    const auto width = field<std::uint32_t>(t, TIFFTAG_IMAGEWIDTH, 0);
    const auto height = field<std::uint32_t>(t, TIFFTAG_IMAGELENGTH, 0);
    if ((bits != 8 && bits != 16) || width == 0 || height == 0 ||
        field<std::uint16_t>(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) != SAMPLEFORMAT_UINT)
        return std::nullopt;
    if (std::int64_t(width) * height > MaxPhotoPixels) {
        *error = photoTooLargeText(width, height);
        return QImage();
    }
    const bool premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    // The depth picks 32-bit or 64-bit pixels and the kind of alpha picks the premultiplied
    // variant: 16 bits with associated alpha gives Format_RGBA64_Premultiplied.
    const QImage::Format format =
        bits == 8 ? (premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32)
                  : (premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64);
    QImage picture(int(width), int(height), format);
    if (picture.isNull()) {
        *error = noPhotoMemoryText();
        return picture;
    }
    const bool separate =
        field<std::uint16_t>(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    const bool read =
        bits == 8 ? readLines<std::uint8_t>(t, picture, separate, whiteIsZero, premultiplied)
                  : readLines<std::uint16_t>(t, picture, separate, whiteIsZero, premultiplied);
    // One unreadable line fails the whole photo; the lines decoded before it are not shown.
    if (!read) {
        *error = damagedPhotoText(QStringLiteral("данные TIFF не читаются"));
        return QImage();
    }
    return picture;
}

}  // namespace umbravue::imaging
