/*
 * Builds small little-endian TIFF and DNG files in memory. Helpers turn values into directory
 * entries, scannerTiff and writeDng gather entries and pixel strips into directories, and
 * writeTiff lays these out in one file. It first works out where each directory and strip will lie
 * and only then writes, because directories hold offsets of data that may come later. The sizes
 * reckoned by directoryLength must therefore match what writeDirectory puts out, byte for byte.
 */
#include "TestTiff.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace umbravue::imaging::testing {
namespace {

// The type T decides how many bytes are written, so callers name it where an expression or literal
// would have another width. As a 16-bit value, 258 becomes the bytes 02 01.
template <typename T> void append(QByteArray& bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

enum : std::uint16_t {
    TagNewSubFileType = 0x00FE,
    TagWidth = 0x0100,
    TagHeight = 0x0101,
    TagBitsPerSample = 0x0102,
    TagCompression = 0x0103,
    TagPhotometric = 0x0106,
    TagMake = 0x010F,
    TagModel = 0x0110,
    TagStripOffsets = 0x0111,
    TagOrientation = 0x0112,
    TagSamplesPerPixel = 0x0115,
    TagRowsPerStrip = 0x0116,
    TagStripByteCounts = 0x0117,
    TagPlanarConfiguration = 0x011C,
    TagSubIfds = 0x014A,
    TagCfaRepeatPatternDim = 0x828D,
    TagCfaPattern = 0x828E,
    TagDngVersion = 0xC612,
    TagUniqueCameraModel = 0xC614,
    TagWhiteLevel = 0xC61D,
    TagColorMatrix1 = 0xC621,
    TagAsShotNeutral = 0xC628,
    TagCalibrationIlluminant1 = 0xC65A,
};

// The bytes writeDirectory will need: a 2-byte entry count, 12 bytes an entry, a 4-byte offset of
// the next directory, then the values kept out of line. `added` counts the entries writeTiff puts
// in later. For scannerTiff, 10 + 2 entries take 150 bytes and the values 6 + 18 + 14, so 188 in
// all.
std::uint32_t directoryLength(const TiffDirectory& directory, std::size_t added)
{
    std::uint32_t length = 2 + 12 * std::uint32_t(directory.entries.size() + added) + 4;
    // Rounds an odd length up to even, as writeDirectory pads: 13 bytes count as 14, while 6 stay
    // 6.
    for (const TiffEntry& entry : directory.entries)
        if (entry.value.size() > 4) length += std::uint32_t(entry.value.size() + 1) & ~1U;
    return length;
}

// Writes the directory at bytes.size(); its values that do not fit an entry follow it.
void writeDirectory(QByteArray& bytes, std::vector<TiffEntry> entries, std::uint32_t next)
{
    // TIFF wants entries in ascending tag order, and callers append theirs in any order. The
    // vector is a copy, so the caller's order is left alone.
    std::sort(entries.begin(), entries.end(),
              [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    const std::uint32_t start = std::uint32_t(bytes.size());
    // Offsets count from the start of the file, so `bytes` must hold everything written before
    // this directory. Values begin right after the next-directory offset.
    std::uint32_t valueAt = start + 2 + 12 * std::uint32_t(entries.size()) + 4;
    QByteArray values;
    append<std::uint16_t>(bytes, std::uint16_t(entries.size()));
    for (const TiffEntry& entry : entries) {
        append(bytes, entry.tag);
        append(bytes, entry.type);
        append(bytes, entry.count);
        // A value of up to four bytes sits in the entry itself, where others have their offset. It
        // is filled up with zeros on the right, so one 16-bit value takes the first two bytes.
        if (entry.value.size() <= 4) {
            bytes.append(entry.value.leftJustified(4, '\0'));
        } else {
            append(bytes, valueAt + std::uint32_t(values.size()));
            values.append(entry.value);
            // Keeps the next value at an even offset, as TIFF asks.
            if (values.size() % 2) values.append('\0');
        }
    }
    append(bytes, next);
    bytes.append(values);
}

}  // namespace

// The count is of values, not bytes: three shorts give a count of 3 and 6 bytes, too many to fit
// inside the entry.
TiffEntry tiffShorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values)
{
    TiffEntry entry{tag, TiffShort, std::uint32_t(values.size()), {}};
    for (const std::uint16_t value : values) append(entry.value, value);
    return entry;
}

TiffEntry tiffLongs(std::uint16_t tag, std::initializer_list<std::uint32_t> values)
{
    TiffEntry entry{tag, TiffLong, std::uint32_t(values.size()), {}};
    for (const std::uint32_t value : values) append(entry.value, value);
    return entry;
}

TiffEntry tiffBytes(std::uint16_t tag, std::initializer_list<std::uint8_t> values)
{
    TiffEntry entry{tag, TiffByte, std::uint32_t(values.size()), {}};
    for (const std::uint8_t value : values) entry.value.append(char(value));
    return entry;
}

// The closing NUL belongs to the value and is counted, so "Test Camera" has a count of 12.
TiffEntry tiffText(std::uint16_t tag, const char* text)
{
    const QByteArray value(text, qsizetype(std::strlen(text)) + 1);
    return TiffEntry{tag, TiffAscii, std::uint32_t(value.size()), value};
}

// Each fraction counts as one value of 8 bytes, numerator first. The type only labels the entry,
// so negative numbers need TiffSRational to be read back as such.
TiffEntry tiffRationals(std::uint16_t tag, TiffType type,
                        std::initializer_list<std::pair<std::int32_t, std::int32_t>> values)
{
    TiffEntry entry{tag, type, std::uint32_t(values.size()), {}};
    for (const auto& [numerator, denominator] : values) {
        append(entry.value, numerator);
        append(entry.value, denominator);
    }
    return entry;
}

QByteArray writeTiff(const TiffDirectory& first, const std::vector<TiffDirectory>& subIfds,
                     TiffLayout layout)
{
    // Header, the directories one after the other, then the strips in the same order; or
    // the strips first, as writers that stream the picture out lay a file down.
    std::vector<const TiffDirectory*> directories{&first};
    for (const TiffDirectory& sub : subIfds) directories.push_back(&sub);
    std::vector<std::uint32_t> at, stripAt;
    // The header takes 8 bytes: four of signature and four for the offset of the first directory.
    std::uint32_t offset = 8;
    // Runs once, before or after the directories are placed, since each run appends to stripAt and
    // moves the offset on. Odd strips take one byte more to keep what follows even.
    const auto placeStrips = [&] {
        for (const TiffDirectory* directory : directories) {
            stripAt.push_back(offset);
            offset += std::uint32_t(directory->strip.size() + 1) & ~1U;
        }
    };
    if (layout == TiffLayout::StripsFirst) placeStrips();
    for (std::size_t i = 0; i < directories.size(); ++i) {
        at.push_back(offset);
        // Strip offset and strip length are added to each directory, and SubIFDs to the first one
        // when there are others. This must match the entries pushed in the writing loop below.
        const std::size_t added = (i == 0 && !subIfds.empty()) ? 3 : 2;
        // SubIFDs with more than one offset keeps them out of line.
        offset += directoryLength(*directories[i], added) +
                  (i == 0 && subIfds.size() > 1 ? 4 * std::uint32_t(subIfds.size()) : 0);
    }
    if (layout == TiffLayout::DirectoriesFirst) placeStrips();
    // The length is given because the signature ends in a NUL, which a plain string constructor
    // would drop.
    QByteArray bytes("II*\0", 4);
    append<std::uint32_t>(bytes, at.front());
    for (std::size_t i = 0; i < directories.size(); ++i) {
        std::vector<TiffEntry> entries = directories[i]->entries;
        entries.push_back(tiffLongs(TagStripOffsets, {stripAt[i]}));
        entries.push_back(
            tiffLongs(TagStripByteCounts, {std::uint32_t(directories[i]->strip.size())}));
        if (i == 0 && !subIfds.empty()) {
            TiffEntry sub{TagSubIfds, TiffLong, std::uint32_t(subIfds.size()), {}};
            // at[0] is the first directory itself, so the SubIFDs start from 1. Their places are
            // known here although they are not written yet.
            for (std::size_t s = 1; s < at.size(); ++s) append(sub.value, at[s]);
            entries.push_back(sub);
        }
        // With the strips first, this leaves a zeroed gap for them to be filled in later. It also
        // cuts: a directory longer than reckoned would lose its end when the next one is placed.
        bytes.resize(at[i], '\0');
        writeDirectory(bytes, entries, 0);
    }
    for (std::size_t i = 0; i < directories.size(); ++i) {
        // With the directories first, the file ends at or before each strip's place when its turn
        // comes, so this is false and the strip is appended. Otherwise the strip overwrites its
        // gap, equal in length, and no offset shifts.
        if (bytes.size() > qsizetype(stripAt[i])) {  // the strips come first
            bytes.replace(qsizetype(stripAt[i]), directories[i]->strip.size(),
                          directories[i]->strip);
            continue;
        }
        bytes.resize(stripAt[i], '\0');
        bytes.append(directories[i]->strip);
    }
    return bytes;
}

QByteArray scannerTiff(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TiffDirectory directory;
    // QImage pads its rows to a multiple of four bytes and the strip must have no gaps, so only
    // width x 3 bytes of each row are copied: 15 of 16 for a width of 5.
    for (int y = 0; y < rgb.height(); ++y)
        directory.strip.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                               qsizetype(rgb.width()) * 3);
    const auto width = std::uint32_t(rgb.width()), height = std::uint32_t(rgb.height());
    directory.entries = {
        tiffLongs(TagWidth, {width}),
        tiffLongs(TagHeight, {height}),
        tiffShorts(TagBitsPerSample, {8, 8, 8}),
        tiffShorts(TagCompression, {1}),
        tiffShorts(TagPhotometric, {2}),
        tiffText(TagMake, "Umbravue Scanners"),
        tiffText(TagModel, "Flatbed 1200"),
        tiffShorts(TagSamplesPerPixel, {3}),
        tiffLongs(TagRowsPerStrip, {height}),
        tiffShorts(TagPlanarConfiguration, {1}),
    };
    return writeTiff(directory);
}

QByteArray writeDng(const DngSample& sample)
{
    // The sensor: red at even rows and columns, blue at odd ones, green elsewhere.
    const QImage sensor = sample.sensor.convertToFormat(QImage::Format_RGB32);
    TiffDirectory raw;
    for (int y = 0; y < sensor.height(); ++y)
        for (int x = 0; x < sensor.width(); ++x) {
            const QRgb pixel = sensor.pixel(x, y);
            const int channel = (y % 2) + (x % 2);  // 0 red, 1 green, 2 blue
            const int level = channel == 0   ? qRed(pixel)
                              : channel == 1 ? qGreen(pixel)
                                             : qBlue(pixel);
            // Stretches 0..255 to the 12-bit range kept in 16-bit samples: 255 becomes 4095, the
            // white level announced below, and 128 becomes 2055.
            append<std::uint16_t>(raw.strip, std::uint16_t(level * 4095 / 255));
        }
    // An announced size changes only the tags. The strip and its byte count keep the true size, so
    // the file can claim more pixels than it holds.
    const QSize announced =
        sample.announcedSensor.isEmpty() ? sensor.size() : sample.announcedSensor;
    // The filter pattern 0, 1, 1, 2 lists two rows of two and must agree with the channel sum in
    // the loop above.
    raw.entries = {
        tiffLongs(TagWidth, {std::uint32_t(announced.width())}),
        tiffLongs(TagHeight, {std::uint32_t(announced.height())}),
        tiffShorts(TagBitsPerSample, {16}),
        tiffShorts(TagCompression, {1}),
        tiffShorts(TagPhotometric, {32803}),
        tiffShorts(TagSamplesPerPixel, {1}),
        tiffLongs(TagRowsPerStrip, {std::uint32_t(announced.height())}),
        tiffShorts(TagPlanarConfiguration, {1}),
        tiffShorts(TagCfaRepeatPatternDim, {2, 2}),
        tiffBytes(TagCfaPattern, {0, 1, 1, 2}),
        tiffLongs(TagWhiteLevel, {4095}),
    };
    // These entries go into whichever directory comes first: the raw one without a preview, the
    // preview's otherwise.
    const std::vector<TiffEntry> camera = {
        tiffText(TagMake, "Umbravue"),
        tiffText(TagModel, "Test Camera"),
        tiffShorts(TagOrientation, {std::uint16_t(sample.orientation)}),
        tiffBytes(TagDngVersion, {1, 4, 0, 0}),
        tiffText(TagUniqueCameraModel, "Umbravue Test Camera"),
        // From XYZ to the sensor's colours: the sensor sees linear sRGB.
        tiffRationals(TagColorMatrix1, TiffSRational,
                      {{32406, 10000},
                       {-15372, 10000},
                       {-4986, 10000},
                       {-9689, 10000},
                       {18758, 10000},
                       {415, 10000},
                       {557, 10000},
                       {-2040, 10000},
                       {10570, 10000}}),
        tiffRationals(TagAsShotNeutral, TiffRational, {{1, 1}, {1, 1}, {1, 1}}),
        tiffShorts(TagCalibrationIlluminant1, {21}),
    };
    if (sample.previewJpeg.isEmpty() && sample.previewBitmap.isNull()) {
        raw.entries.push_back(tiffLongs(TagNewSubFileType, {0}));
        raw.entries.insert(raw.entries.end(), camera.begin(), camera.end());
        return writeTiff(raw, {}, sample.layout);
    }
    raw.entries.push_back(tiffLongs(TagNewSubFileType, {0}));
    // A bitmap wins when both kinds of preview are given, and its own size then replaces
    // previewSize. For a JPEG the announced size is taken as given, not read from its data.
    const bool bitmap = !sample.previewBitmap.isNull();
    TiffDirectory preview;
    QSize size = sample.previewSize;
    if (bitmap) {
        const QImage rgb = sample.previewBitmap.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            preview.strip.append(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                                 qsizetype(rgb.width()) * 3);
        size = rgb.size();
    } else {
        preview.strip = sample.previewJpeg;
    }
    const auto width = std::uint32_t(size.width());
    const auto height = std::uint32_t(size.height());
    preview.entries = {
        tiffLongs(TagNewSubFileType, {1}),
        tiffLongs(TagWidth, {width}),
        tiffLongs(TagHeight, {height}),
        tiffShorts(TagBitsPerSample, {8, 8, 8}),
        tiffShorts(TagCompression, {std::uint16_t(bitmap ? 1 : 7)}),  // none, or JPEG
        tiffShorts(TagPhotometric, {std::uint16_t(bitmap ? 2 : 6)}),  // RGB, or YCbCr
        tiffShorts(TagSamplesPerPixel, {3}),
        tiffLongs(TagRowsPerStrip, {height}),
        tiffShorts(TagPlanarConfiguration, {1}),
    };
    preview.entries.insert(preview.entries.end(), camera.begin(), camera.end());
    return writeTiff(preview, {raw}, sample.layout);
}

}  // namespace umbravue::imaging::testing
