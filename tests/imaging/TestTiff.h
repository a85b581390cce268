#pragma once
// TIFF files written byte by byte, little-endian, for the tests: camera raw files (DNG) and
// the ordinary TIFFs that must not be taken for them. No Debian tool writes DNG.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace umbravue::imaging::testing {

enum TiffType : std::uint16_t {
    TiffByte = 1,
    TiffAscii = 2,
    TiffShort = 3,
    TiffLong = 4,
    TiffRational = 5,
    TiffSRational = 10
};

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    QByteArray value;  // little-endian, count values of the type
};

TiffEntry tiffShorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values);
TiffEntry tiffLongs(std::uint16_t tag, std::initializer_list<std::uint32_t> values);
TiffEntry tiffBytes(std::uint16_t tag, std::initializer_list<std::uint8_t> values);
TiffEntry tiffText(std::uint16_t tag, const char* text);
// Fractions n/d, signed or not.
TiffEntry tiffRationals(std::uint16_t tag, TiffType type,
                        std::initializer_list<std::pair<std::int32_t, std::int32_t>> values);

struct TiffDirectory {
    std::vector<TiffEntry> entries;  // without the strip's offset and length, or SubIFDs
    QByteArray strip;                // the image data, in one strip
};

// Where the directories lie: right after the header, before the picture data (as cameras
// write), or after it (as writers that stream the picture out do).
enum class TiffLayout { DirectoriesFirst, StripsFirst };

// The first directory, then the others as its SubIFDs. StripOffsets, StripByteCounts and
// SubIFDs are added by the writer.
QByteArray writeTiff(const TiffDirectory& first, const std::vector<TiffDirectory>& subIfds = {},
                     TiffLayout layout = TiffLayout::DirectoriesFirst);

// An ordinary 8-bit RGB TIFF as a scanner writes it: Make and Model, uncompressed.
QByteArray scannerTiff(const QImage& image);

struct DngSample {
    // The sensor's picture: a colour filter array (red, green / green, blue) of 12 bits a
    // pixel, sampled from this photo at its size.
    QImage sensor = {};
    int orientation = 1;          // the EXIF orientation the file records
    QByteArray previewJpeg = {};  // the camera's preview in the first directory; none if empty
    QSize previewSize = {};       // the size the first directory announces for it
    QSize announcedSensor = {};   // a sensor size to announce instead of the true one
    QImage previewBitmap = {};    // instead of a JPEG: an uncompressed 8-bit RGB preview
    TiffLayout layout = TiffLayout::DirectoriesFirst;
};

// A DNG: with a preview, the first directory holds the JPEG and its SubIFD the sensor data;
// without, the first directory holds the sensor data.
QByteArray writeDng(const DngSample& sample);

}  // namespace umbravue::imaging::testing
