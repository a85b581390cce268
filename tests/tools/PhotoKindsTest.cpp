// Every kind of photo file users have, made here, decoded at full size, fitted into a window
// and into a sheet cell, and converted to every output format; ImageMagick is the independent
// decoder the pixels are held against.
#include "browse/ThumbnailSheet.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/SmoothScaling.h"
#include "tools/PhotoWork.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace umbravue::tools {
namespace {

using imaging::EncoderId;

constexpr int Width = 240, Height = 180;  // larger than both fitted sizes below
const QSize WindowBox(120, 120);
const QSize CellBox(browse::ThumbnailBox, browse::ThumbnailBox);

// ---- the reference: ImageMagick, run as a program -------------------------------------------

struct ProgramRun {
    int exitCode = -1;
    QByteArray out, errors;
};

QString imageMagick()
{
    for (const char* name : {"convert-im6.q16", "magick", "convert"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

ProgramRun runImageMagick(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(imageMagick(), arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// The file's first picture as ImageMagick reads it, 8 bits a channel, premultiplied so that
// the colour under a transparent pixel does not count.
// The file ImageMagick is given for the photo at `path`, empty when none can be made: this
// ImageMagick reads no JPEG XL, so libjxl's own decoder makes a PNG of it first.
QString readableByImageMagick(const QString& path)
{
    if (!path.endsWith(".jxl")) return path;
    const QString readable = path + ".png";
    QProcess djxl;
    djxl.start("djxl", {path, readable, "--bits_per_sample=8"});
    if (!djxl.waitForFinished(60000) || djxl.exitCode() != 0) return {};
    return readable;
}

QImage referenceDecode(const QString& path, QSize size, ProgramRun* run)
{
    const QString readable = readableByImageMagick(path);
    if (readable.isEmpty()) return {};
    *run = runImageMagick({readable + "[0]", "-depth", "8", "RGBA:-"});
    if (run->out.size() != qsizetype(size.width()) * size.height() * 4) return {};
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), run->out.constData() + qsizetype(y) * size.width() * 4,
                    std::size_t(size.width()) * 4);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The file's first picture resized by ImageMagick to exactly `size`, 16 bits a channel,
// premultiplied.
QImage referenceResize(const QString& path, QSize size, ProgramRun* run)
{
    const QString geometry = QStringLiteral("%1x%2!").arg(size.width()).arg(size.height());
    const QString readable = readableByImageMagick(path);
    if (readable.isEmpty()) return {};
    *run = runImageMagick(
        {readable + "[0]", "-resize", geometry, "-depth", "16", "-endian", "MSB", "RGBA:-"});
    if (run->out.size() != qsizetype(size.width()) * size.height() * 8) return {};
    QImage image(size, QImage::Format_RGBA64);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
        const auto* in =
            reinterpret_cast<const uchar*>(run->out.constData()) + qsizetype(y) * size.width() * 8;
        for (int i = 0; i < size.width() * 4; ++i)
            line[i] = quint16(in[2 * i] << 8 | in[2 * i + 1]);  // ImageMagick writes big-endian
    }
    return image;
}

// ---- comparisons ------------------------------------------------------------------------------

QImage premultiplied(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Largest and mean difference of any channel, alpha included, between two premultiplied pictures.
struct Difference {
    int worst = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    const QImage pa = premultiplied(a), pb = premultiplied(b);
    double sum = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
        for (int x = 0; x < pa.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int channel =
                    std::abs(int((la[x] >> shift) & 0xFF) - int((lb[x] >> shift) & 0xFF));
                d.worst = std::max(d.worst, channel);
                sum += channel;
            }
        }
    }
    d.mean = sum / (4.0 * pa.width() * pa.height());
    return d;
}

::testing::AssertionResult matches(const QImage& actual, const QImage& expected, int worst,
                                   double mean = 255)
{
    if (actual.isNull() || expected.isNull()) return ::testing::AssertionFailure() << "no picture";
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    const Difference d = difference(actual, expected);
    if (d.worst <= worst && d.mean <= mean) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "differs by up to " << d.worst << ", on average " << d.mean;
}

// The peak signal-to-noise ratio in dB of two pictures of one size, over the premultiplied
// colour and the alpha of every pixel at 16 bits: colour under clear pixels does not count,
// alpha does.
// Premultiplied here: Qt 6.4's own premultiplying of 64-bit pictures multiplies alpha too.
double psnr(const QImage& a, const QImage& b)
{
    const QImage pa = a.convertToFormat(QImage::Format_RGBA64);
    const QImage pb = b.convertToFormat(QImage::Format_RGBA64);
    auto premultiplied = [](const quint16* pixel, int channel) {
        const double alpha = pixel[3] / 65535.0;
        return channel == 3 ? alpha : pixel[channel] / 65535.0 * alpha;
    };
    double squares = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const auto* la = reinterpret_cast<const quint16*>(pa.constScanLine(y));
        const auto* lb = reinterpret_cast<const quint16*>(pb.constScanLine(y));
        for (int x = 0; x < pa.width() * 4; x += 4)
            for (int c = 0; c < 4; ++c) {
                const double d = premultiplied(la + x, c) - premultiplied(lb + x, c);
                squares += d * d;
            }
    }
    const double mean = squares / (4.0 * pa.width() * pa.height());
    return mean == 0 ? 99.0 : std::min(99.0, -10.0 * std::log10(mean));
}

// The picture over white, as formats without transparency must show it.
QImage overWhite(const QImage& image)
{
    QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < flat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            const int a = qAlpha(line[x]);
            auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            line[x] = qRgb(mix(qRed(line[x])), mix(qGreen(line[x])), mix(qBlue(line[x])));
        }
    }
    return flat;
}

// GIF keeps pixels under half cover transparent and shows the others over white.
QImage asGifShowsIt(const QImage& image)
{
    QImage flat = overWhite(image);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            if (qAlpha(source.pixel(x, y)) < 128) flat.setPixel(x, y, 0);
    return flat;
}

// Leaves blocks of freed memory filled with `fill`, where the next decode's allocations are
// likely to land: a decoder that leaves bytes unwritten shows them as `fill`.
void litterHeap(unsigned char fill)
{
    std::vector<void*> blocks;
    for (std::size_t size = 64; size < (std::size_t{1} << 20); size = size * 5 / 4 + 16) {
        void* block = std::malloc(size);
        std::memset(block, fill, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) std::free(block);
}

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.format() != b.format() || a.size() != b.size() || a.bytesPerLine() != b.bytesPerLine())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.bytesPerLine())))
            return false;
    return true;
}

// ---- fixtures: PNG of every colour type and bit depth, written through libpng ---------------

struct PngKind {
    int bitDepth;
    int colourType;  // PNG_COLOR_TYPE_*
    bool transparentColour = false;
    bool interlaced = false;
};

void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

int channelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Sample c of pixel (x, y): gradients across the picture; alpha clear on the left quarter,
// half on the next; palette indices in vertical bands, the first taking three quarters (a
// two-colour picture that is mostly red).
unsigned pngSample(const PngKind& kind, int x, int y, int c)
{
    const unsigned top = (1u << kind.bitDepth) - 1;
    const int channels = channelsOf(kind.colourType);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        const unsigned colours = top + 1;
        return x < Width * 3 / 4 ? 0
                                 : 1 + unsigned(x - Width * 3 / 4) * (colours - 1) / (Width / 4);
    }
    if ((channels == 2 || channels == 4) && c == channels - 1)
        return x < Width / 4 ? 0 : x < Width / 2 ? top / 2 : top;
    if (kind.transparentColour && x < Width / 4 && y < Height / 2)
        return c == 0 ? top / 3 : c == 1 ? top / 2 : top / 5;  // the transparent colour
    const double share = c == 0   ? double(x) / (Width - 1)
                         : c == 1 ? double(y) / (Height - 1)
                                  : double(x + y) / (Width + Height - 2);
    return unsigned(share * top + 0.5);
}

QByteArray writePng(const PngKind& kind)
{
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendPngBytes, nullptr);
    png_set_IHDR(png, info, Width, Height, kind.bitDepth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int top = (1 << kind.bitDepth) - 1;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i <= top; ++i)
            palette.push_back(
                i == 0 ? png_color{220, 30, 30}
                       : png_color{png_byte(i * 255 / top), 128, png_byte(255 - i * 255 / top)});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (kind.transparentColour) {
            // Index 0 opaque; of the others, the first third clear, the second half covered.
            for (int i = 0; i <= top; ++i)
                paletteAlpha.push_back(png_byte(i == 0 || 3 * i > 2 * top ? 255
                                                : 3 * i > top             ? 128
                                                                          : 0));
            png_set_tRNS(png, info, paletteAlpha.data(), int(paletteAlpha.size()), nullptr);
        }
    } else if (kind.transparentColour) {
        png_color_16 key{};
        key.red = png_uint_16(top / 3);
        key.green = png_uint_16(top / 2);
        key.blue = png_uint_16(top / 5);
        key.gray = png_uint_16(top / 3);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int channels = channelsOf(kind.colourType);
    std::vector<png_byte> row(std::size_t(Width * channels * kind.bitDepth + 7) / 8);
    const int passes = kind.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < Height; ++y) {
            std::fill(row.begin(), row.end(), png_byte(0));
            for (int x = 0; x < Width; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const unsigned v = pngSample(kind, x, y, c);
                    const int bit = (x * channels + c) * kind.bitDepth;
                    if (kind.bitDepth == 16) {
                        row[std::size_t(bit / 8)] = png_byte(v >> 8);
                        row[std::size_t(bit / 8) + 1] = png_byte(v);
                    } else {
                        row[std::size_t(bit / 8)] |= png_byte(v << (8 - kind.bitDepth - bit % 8));
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// ---- fixtures: run-length bitmaps with a small colour table, whole and cut off ---------------

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

// Three colours in diagonal bands, as RLE8 or RLE4 runs; `cutOff` keeps only the lower half
// of the lines and no end mark, as a file that ended early. `model` is the picture it holds,
// the lines it never reaches in the first colour.
QByteArray rleBitmap(int bitsPerPixel, bool cutOff, QImage* model = nullptr)
{
    const QList<QRgb> colours = {qRgb(200, 40, 40), qRgb(40, 160, 40), qRgb(30, 30, 220)};
    if (model) {
        *model = QImage(Width, Height, QImage::Format_ARGB32);
        model->fill(colours[0]);
        for (int y = cutOff ? Height / 2 : 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) model->setPixel(x, y, colours[((x + y) / 30) % 3]);
    }
    QByteArray runs;
    const int lines = cutOff ? Height / 2 : Height;
    for (int line = 0; line < lines; ++line) {
        const int y = Height - 1 - line;  // bottom-up
        for (int x = 0; x < Width;) {
            const int index = ((x + y) / 30) % 3;
            int count = 1;
            while (x + count < Width && count < 255 && ((x + count + y) / 30) % 3 == index) ++count;
            runs.append(char(count)).append(char(bitsPerPixel == 4 ? index * 0x11 : index));
            x += count;
        }
        runs.append(QByteArray::fromHex("0000"));
    }
    if (!cutOff) runs.append(QByteArray::fromHex("0001"));
    const quint32 headerBytes = 14 + 40 + quint32(colours.size()) * 4;
    QByteArray b("BM");
    b += littleEndian(headerBytes + quint32(runs.size()), 4) + littleEndian(0, 4) +
         littleEndian(headerBytes, 4);
    b += littleEndian(40, 4) + littleEndian(Width, 4) + littleEndian(Height, 4) +
         littleEndian(1, 2) + littleEndian(quint32(bitsPerPixel), 2) +
         littleEndian(bitsPerPixel == 8 ? 1 : 2, 4) + littleEndian(quint32(runs.size()), 4) +
         littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(quint32(colours.size()), 4) +
         littleEndian(0, 4);
    for (QRgb c : colours) b += littleEndian(quint32(c & 0xFFFFFF), 4);
    return b + runs;
}

// ---- fixtures: bitmaps with bit fields of every width and place, and OS/2 colour tables ----

QImage sourcePicture(bool transparency);

struct BitFields {
    int bitsPerPixel;
    std::array<quint32, 4> masks;  // red, green, blue, alpha; 0 for none
    quint32 headerSize = 124;      // 40, 56 (V3), 108 (V4) or 124 (V5)
    quint32 compression = 3;       // 0 (the 5-5-5 default), 3 or 6 (alpha bit fields)
};

// The gradients of sourcePicture, each channel scaled to its mask's width, stored bottom up;
// in `model` what the file holds, each channel widened to 8 bits by scaling (rounded), a
// channel without a mask 0 (alpha 255).
QByteArray bitFieldBitmap(const BitFields& kind, QImage* model = nullptr)
{
    const QImage picture = sourcePicture(kind.masks[3] != 0);
    if (model) *model = QImage(Width, Height, QImage::Format_ARGB32);
    QByteArray pixels;
    const int stride = (Width * kind.bitsPerPixel + 31) / 32 * 4;
    for (int y = Height - 1; y >= 0; --y) {
        QByteArray line;
        for (int x = 0; x < Width; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const std::array<int, 4> values = {c.red(), c.green(), c.blue(), c.alpha()};
            quint64 pixel = 0;
            std::array<int, 4> held = {0, 0, 0, 255};
            for (std::size_t i = 0; i < 4; ++i) {
                const quint32 mask = kind.masks[i];
                if (mask == 0) continue;
                const int shift = std::countr_zero(mask);
                const quint64 top = mask >> shift;
                const quint64 level = (quint64(values[i]) * top + 127) / 255;
                pixel |= level << shift;
                held[i] = int(std::lround(double(level) * 255.0 / double(top)));
            }
            if (model) model->setPixel(x, y, qRgba(held[0], held[1], held[2], held[3]));
            line += littleEndian(quint32(pixel), kind.bitsPerPixel / 8);
        }
        pixels += line.leftJustified(stride, '\0');
    }
    const bool masksAfterHeader = kind.headerSize == 40 && kind.compression != 0;
    const int maskCount = kind.compression == 6 ? 4 : 3;
    const quint32 pixelsAt = 14 + kind.headerSize + (masksAfterHeader ? 4 * maskCount : 0);
    QByteArray b("BM");
    b += littleEndian(pixelsAt + quint32(pixels.size()), 4) + littleEndian(0, 4) +
         littleEndian(pixelsAt, 4);
    QByteArray header =
        littleEndian(kind.headerSize, 4) + littleEndian(Width, 4) + littleEndian(Height, 4) +
        littleEndian(1, 2) + littleEndian(quint32(kind.bitsPerPixel), 2) +
        littleEndian(kind.compression, 4) + littleEndian(quint32(pixels.size()), 4) +
        littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 4) + littleEndian(0, 4);
    if (kind.compression != 0 && (kind.headerSize > 40 || masksAfterHeader))
        for (int i = 0; i < (kind.headerSize >= 56 ? 4 : maskCount); ++i)
            header += littleEndian(kind.masks[std::size_t(i)], 4);
    if (kind.headerSize >= 108) header += littleEndian(0x73524742, 4);  // sRGB
    b += header.leftJustified(qsizetype(kind.headerSize), '\0');
    return b + pixels;
}

// An OS/2 bitmap (12-byte header, 3-byte colours) of 8 bits a pixel whose table holds only the
// 20 colours it uses, in vertical bands; `model` is the picture it holds.
QByteArray os2BitmapWithShortTable(QImage* model = nullptr)
{
    constexpr int Colours = 20;
    QByteArray table;
    auto colour = [](int i) { return qRgb(12 * i, 40 + 9 * i, 250 - 12 * i); };
    for (int i = 0; i < Colours; ++i)
        table +=
            QByteArray(1, char(qBlue(colour(i)))) + char(qGreen(colour(i))) + char(qRed(colour(i)));
    if (model) *model = QImage(Width, Height, QImage::Format_ARGB32);
    QByteArray pixels;
    const int stride = (Width + 3) / 4 * 4;
    for (int y = Height - 1; y >= 0; --y) {
        QByteArray line;
        for (int x = 0; x < Width; ++x) {
            const int index = (x / 12 + y / 60) % Colours;
            line += char(index);
            if (model) model->setPixel(x, y, colour(index));
        }
        pixels += line.leftJustified(stride, '\0');
    }
    const quint32 pixelsAt = 14 + 12 + quint32(table.size());
    QByteArray b("BM");
    b += littleEndian(pixelsAt + quint32(pixels.size()), 4) + littleEndian(0, 4) +
         littleEndian(pixelsAt, 4);
    b += littleEndian(12, 4) + littleEndian(Width, 2) + littleEndian(Height, 2) +
         littleEndian(1, 2) + littleEndian(8, 2);
    return b + table + pixels;
}

// ---- fixtures: the other formats, written by ImageMagick from a picture of ours -------------

// Gradients; with transparency, clear on the left quarter and half covered on the next.
QImage sourcePicture(bool transparency)
{
    QImage image(Width, Height, QImage::Format_RGBA8888);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const int alpha = !transparency ? 255 : x < Width / 4 ? 0 : x < Width / 2 ? 128 : 255;
            image.setPixelColor(x, y,
                                QColor(x * 255 / (Width - 1), y * 255 / (Height - 1),
                                       (x + y) * 255 / (Width + Height - 2), alpha));
        }
    return image;
}

QByteArray writtenByImageMagick(bool transparency, const QStringList& options)
{
    const QImage source = sourcePicture(transparency);
    QByteArray raw;
    for (int y = 0; y < Height; ++y)
        raw.append(reinterpret_cast<const char*>(source.constScanLine(y)), Width * 4);
    const QString size = QStringLiteral("%1x%2").arg(Width).arg(Height);
    const ProgramRun run =
        runImageMagick(QStringList{"-size", size, "-depth", "8", "rgba:-"} + options, raw);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    return run.out;
}

// A JPEG XL photo made by libjxl's own encoder from what ImageMagick wrote (a PNG or a JPEG,
// which cjxl recompresses losslessly).
QByteArray writtenByCjxl(bool transparency, const char* source, const QStringList& options)
{
    const QByteArray input =
        writtenByImageMagick(transparency, {QString::fromLatin1(source) + ":-"});
    return imaging::testing::convertWithProgram("cjxl", input, QStringLiteral("source.") + source,
                                                "photo.jxl",
                                                QStringList{"{in}", "{out}"} + options);
}

// ---- the table --------------------------------------------------------------------------------

struct PhotoKind {
    const char* name;
    std::function<QByteArray()> make;
    bool damaged = false;  // the reference reports the file as damaged but reads what is there
    // The picture the file holds, for kinds the reference reads wrong (this ImageMagick widens
    // bit fields by shifting and loses some masks): held against instead of its reading, and
    // written as a PNG for its resize. Empty: the reference reads the file itself.
    std::function<QImage()> model = {};
    // How close a shrunk picture must be to the reference's resize. A dithered two-level
    // picture is all edges, where the reference's windowed filter and area averaging part.
    double shrinkFloorDb = 35;
};

// A failing case is named by its kind, as its test is ("bmp rle8 cut off").
void PrintTo(const PhotoKind& kind, std::ostream* out)
{
    *out << kind.name;
}

PhotoKind png(const char* name, PngKind kind)
{
    return {name, [kind] { return writePng(kind); }};
}

PhotoKind bitmap(const char* name, BitFields kind)
{
    return {name, [kind] { return bitFieldBitmap(kind); }, false,
            [kind] {
                QImage model;
                bitFieldBitmap(kind, &model);
                return model;
            }};
}

PhotoKind magick(const char* name, bool transparency, QStringList options, double floorDb = 35)
{
    return {name, [=] { return writtenByImageMagick(transparency, options); }, false, {}, floorDb};
}

std::vector<PhotoKind> photoKinds()
{
    return {
        png("png grey 1", {1, PNG_COLOR_TYPE_GRAY}),
        png("png grey 2", {2, PNG_COLOR_TYPE_GRAY}),
        png("png grey 4", {4, PNG_COLOR_TYPE_GRAY}),
        png("png grey 8", {8, PNG_COLOR_TYPE_GRAY}),
        png("png grey 16", {16, PNG_COLOR_TYPE_GRAY}),
        png("png grey 8 tRNS", {8, PNG_COLOR_TYPE_GRAY, true}),
        png("png grey 16 tRNS", {16, PNG_COLOR_TYPE_GRAY, true}),
        png("png grey+alpha 8", {8, PNG_COLOR_TYPE_GRAY_ALPHA}),
        png("png grey+alpha 16", {16, PNG_COLOR_TYPE_GRAY_ALPHA}),
        png("png palette 1", {1, PNG_COLOR_TYPE_PALETTE}),
        png("png palette 2", {2, PNG_COLOR_TYPE_PALETTE}),
        png("png palette 4", {4, PNG_COLOR_TYPE_PALETTE}),
        png("png palette 8", {8, PNG_COLOR_TYPE_PALETTE}),
        png("png palette 8 tRNS", {8, PNG_COLOR_TYPE_PALETTE, true}),
        png("png rgb 8", {8, PNG_COLOR_TYPE_RGB}),
        png("png rgb 16", {16, PNG_COLOR_TYPE_RGB}),
        png("png rgb 8 tRNS", {8, PNG_COLOR_TYPE_RGB, true}),
        png("png rgb 16 tRNS", {16, PNG_COLOR_TYPE_RGB, true}),
        png("png rgba 8", {8, PNG_COLOR_TYPE_RGB_ALPHA}),
        png("png rgba 16", {16, PNG_COLOR_TYPE_RGB_ALPHA}),
        png("png palette 1 interlaced", {1, PNG_COLOR_TYPE_PALETTE, false, true}),
        png("png grey 4 interlaced", {4, PNG_COLOR_TYPE_GRAY, false, true}),
        png("png rgb 16 tRNS interlaced", {16, PNG_COLOR_TYPE_RGB, true, true}),
        png("png rgba 8 interlaced", {8, PNG_COLOR_TYPE_RGB_ALPHA, false, true}),
        magick("bmp 1", false, {"-type", "Bilevel", "bmp3:-"}, 25),
        magick("bmp 4", false, {"+dither", "-colors", "16", "-type", "Palette", "bmp3:-"}),
        magick("bmp 8", false, {"+dither", "-colors", "200", "-type", "Palette", "bmp3:-"}),
        magick("bmp 16", false, {"-define", "bmp:subtype=RGB565", "bmp:-"}),
        magick("bmp 24", false, {"-type", "TrueColor", "bmp3:-"}),
        magick("bmp 32", true, {"-type", "TrueColorAlpha", "bmp:-"}),
        bitmap("bmp 16 555 default", {16, {0x7C00, 0x03E0, 0x001F, 0}, 40, 0}),
        bitmap("bmp 16 565 fields", {16, {0xF800, 0x07E0, 0x001F, 0}, 40}),
        bitmap("bmp 16 4444 v4", {16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 108}),
        bitmap("bmp 16 3103", {16, {0xE000, 0x1000, 0, 0x0E00}, 124}),
        bitmap("bmp 16 1924", {16, {0x8000, 0x7FC0, 0x0030, 0x000F}, 124}),
        bitmap("bmp 32 111110", {32, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, 124}),
        bitmap("bmp 32 1010102", {32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 124}),
        bitmap("bmp 32 7187", {32, {0x0000FE00, 0x00000100, 0x000000FF, 0x007F0000}, 124}),
        bitmap("bmp 32 61754", {32, {0xFC000000, 0x02000000, 0x01FC0000, 0x0003E000}, 124}),
        bitmap("bmp 32 81284", {32, {0xFF000000, 0x00800000, 0x00600000, 0x001FE000}, 108}),
        bitmap("bmp 32 8888 v3", {32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 56}),
        bitmap("bmp 32 alpha bit fields",
               {32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 40, 6}),
        {"bmp os2 8 short table", [] { return os2BitmapWithShortTable(); }, false,
         [] {
             QImage model;
             os2BitmapWithShortTable(&model);
             return model;
         }},
        {"bmp rle8", [] { return rleBitmap(8, false); }},
        {"bmp rle4", [] { return rleBitmap(4, false); }},
        // What a reference makes of a file cut off is its own choice: the model is the guide.
        {"bmp rle8 cut off", [] { return rleBitmap(8, true); }, true,
         [] {
             QImage model;
             rleBitmap(8, true, &model);
             return model;
         }},
        {"bmp rle4 cut off", [] { return rleBitmap(4, true); }, true,
         [] {
             QImage model;
             rleBitmap(4, true, &model);
             return model;
         }},
        magick("gif", false, {"gif:-"}),
        magick("gif transparent", true, {"gif:-"}),
        magick("tiff bilevel", false, {"-type", "Bilevel", "-compress", "Group4", "tiff:-"}, 25),
        magick("tiff rgb", false, {"-type", "TrueColor", "tiff:-"}),
        magick("tiff rgba", true, {"-type", "TrueColorAlpha", "tiff:-"}),
        magick("tiff rgba 16", true, {"-type", "TrueColorAlpha", "-depth", "16", "tiff:-"}),
        magick("tiff grey+alpha 8", true,
               {"-colorspace", "Gray", "-type", "GrayscaleAlpha", "tiff:-"}),
        magick("tiff grey+alpha 16", true,
               {"-colorspace", "Gray", "-type", "GrayscaleAlpha", "-depth", "16", "tiff:-"}),
        magick("tiff grey+alpha 16 deflate", true,
               {"-colorspace", "Gray", "-type", "GrayscaleAlpha", "-depth", "16", "-compress",
                "Zip", "tiff:-"}),
        magick("ico", true, {"ico:-"}),
        magick("webp lossy", false, {"-quality", "85", "webp:-"}),
        magick("webp lossless", false, {"-define", "webp:lossless=true", "webp:-"}),
        magick("webp rgba lossy", true, {"-quality", "85", "webp:-"}),
        magick("webp rgba lossless", true, {"-define", "webp:lossless=true", "webp:-"}),
        {"jxl lossless",
         [] {
             return writtenByCjxl(false, "png", {"-d", "0"});
         }},
        {"jxl lossy",
         [] {
             return writtenByCjxl(false, "png", {"-d", "1"});
         }},
        {"jxl rgba lossless",
         [] {
             return writtenByCjxl(true, "png", {"-d", "0"});
         }},
        {"jxl rgba lossy",
         [] {
             return writtenByCjxl(true, "png", {"-d", "1"});
         }},
        {"jxl recompressed jpeg", [] { return writtenByCjxl(false, "jpg", {}); }},
    };
}

struct OutputFormat {
    EncoderId encoder;
    const char* extension;
};

constexpr OutputFormat OutputFormats[] = {{EncoderId::Png, "png"}, {EncoderId::Tiff, "tif"},
                                          {EncoderId::Bmp, "bmp"}, {EncoderId::Jpeg, "jpg"},
                                          {EncoderId::Gif, "gif"}, {EncoderId::Webp, "webp"}};

// How a converted output is held against the decoded source.
::testing::AssertionResult outputMatches(EncoderId encoder, const QImage& output,
                                         const QImage& source)
{
    switch (encoder) {
    case EncoderId::Png:
    case EncoderId::Tiff:
        return matches(output, source, 1);
    case EncoderId::Bmp:
        return matches(output, overWhite(source), 1);
    case EncoderId::Jpeg:
        return matches(output, overWhite(source), 255, 8);
    case EncoderId::Webp:
        // Lossy like JPEG, but the transparency stays.
        return matches(output, source, 255, 8);
    default:
        // Up to 256 colours, dithered: close on average (a gradient of 5-bit steps comes out
        // 6.2 off). A clear quarter shown opaque (or the reverse) is far off on every channel
        // of a quarter of the pixels.
        return matches(output, asGifShowsIt(source), 255, 8);
    }
}

class PhotoKindsTest : public ::testing::TestWithParam<PhotoKind> {};

TEST_P(PhotoKindsTest, DecodesLikeTheReferenceAtEverySizeAndConvertsFaithfully)
{
    ASSERT_FALSE(imageMagick().isEmpty()) << "ImageMagick, the tests' reference, is missing";
    QTemporaryDir dir;
    const PhotoKind& kind = GetParam();
    const QByteArray bytes = kind.make();
    ASSERT_FALSE(bytes.isEmpty());
    // The decoder goes by content alone; the reference knows icons only by their name.
    const QString path = imaging::testing::writeFile(
        dir, "photo." + QString::fromLatin1(kind.name).section(QLatin1Char(' '), 0, 0), bytes);

    litterHeap(0x55);
    const imaging::DecodedPhoto first = imaging::decodePhotoFile(path);
    litterHeap(0xAA);
    const imaging::DecodedPhoto second = imaging::decodePhotoFile(path);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    ASSERT_EQ(first.image.size(), QSize(Width, Height));
    EXPECT_TRUE(sameBytes(first.image, second.image)) << "two decodes differ";

    ProgramRun run;
    const QImage reference =
        kind.model ? premultiplied(kind.model()) : referenceDecode(path, first.image.size(), &run);
    ASSERT_FALSE(reference.isNull()) << run.errors.toStdString();
    if (!kind.damaged && !kind.model) {
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    EXPECT_TRUE(matches(first.image, reference, 1)) << "full size";

    // Fitted into a window (from the file) and into a sheet cell (from a device, as the sheet
    // reads encrypted photos): the reference's pixels shrunk the same way.
    const imaging::DecodedPhoto window = imaging::decodePhotoFile(path, WindowBox);
    const imaging::DecodedPhoto cell = imaging::testing::decodeThroughDevice(bytes, CellBox);
    for (const imaging::DecodedPhoto* fitted : {&window, &cell}) {
        ASSERT_TRUE(fitted->ok()) << fitted->error.toStdString();
        ASSERT_LT(fitted->image.width(), Width);
        const QImage expected =
            reference.convertToFormat(first.image.format())
                .scaled(fitted->image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_TRUE(matches(fitted->image, expected, 3))
            << "fitted to " << fitted->image.width() << "x" << fitted->image.height();
    }

    for (const OutputFormat& format : OutputFormats) {
        SCOPED_TRACE(format.extension);
        const std::filesystem::path target = std::filesystem::path(dir.path().toStdString()) /
                                             (std::string("out.") + format.extension);
        ASSERT_EQ(convertPhoto(path.toStdString(), target, format.encoder).kind,
                  FileResult::Kind::Written);
        ProgramRun outputRun;
        const QImage output = referenceDecode(QString::fromStdString(target.native()),
                                              first.image.size(), &outputRun);
        EXPECT_EQ(outputRun.exitCode, 0) << outputRun.errors.toStdString();
        EXPECT_TRUE(outputRun.errors.isEmpty()) << outputRun.errors.toStdString();
        EXPECT_TRUE(outputMatches(format.encoder, output, first.image));
    }
}

// Shrunk through every path that shrinks a photo: the viewers' fit (from a file), the sheets'
// cells (from a device, and the sheet's own load), the view's last scaling to the screen and
// the scale tool's file; each against ImageMagick's resize of the same file to the same size.
TEST_P(PhotoKindsTest, ShrinksLikeTheReferenceEverywhere)
{
    ASSERT_FALSE(imageMagick().isEmpty()) << "ImageMagick, the tests' reference, is missing";
    QTemporaryDir dir;
    const PhotoKind& kind = GetParam();
    // What a reference makes of a damaged file is its own choice, not a standard.
    if (kind.damaged && !kind.model) GTEST_SKIP() << "a damaged file without a model";
    const QByteArray bytes = kind.make();
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = imaging::testing::writeFile(
        dir, "photo." + QString::fromLatin1(kind.name).section(QLatin1Char(' '), 0, 0), bytes);
    const imaging::DecodedPhoto full = imaging::decodePhotoFile(path);
    ASSERT_TRUE(full.ok()) << full.error.toStdString();
    const QString resized =
        kind.model ? imaging::testing::writeFile(
                         dir, "model.png", imaging::testing::encodeWithQt(kind.model(), "png"))
                   : path;

    struct Shrunk {
        const char* path;
        QImage image;
    };
    const std::filesystem::path scaledFile = dir.filePath("scaled.png").toStdString();
    const QSize toolSize(Width * 2 / 5, Height / 3);  // unequal factors on the two sides
    EXPECT_EQ(scalePhotoToSize(path.toStdString(), scaledFile, toolSize, EncoderId::Png).kind,
              FileResult::Kind::Written);
    ProgramRun toolRun;
    const QImage toolOutput =
        referenceDecode(QString::fromStdString(scaledFile.native()), toolSize, &toolRun);
    const std::vector<Shrunk> shrunk = {
        {"viewer fit", imaging::decodePhotoFile(path, QSize(100, 100)).image},
        {"cell fit", imaging::testing::decodeThroughDevice(bytes, CellBox).image},
        {"sheet cell", fileops::loadPlainThumbnail(path.toStdString())},
        {"view on screen", imaging::smoothlyScaled(full.image, QSize(97, 61))},
        {"scale tool", toolOutput},
    };
    for (const Shrunk& s : shrunk) {
        SCOPED_TRACE(s.path);
        ASSERT_FALSE(s.image.isNull());
        ASSERT_LT(s.image.width(), Width);
        ProgramRun run;
        const QImage expected = referenceResize(resized, s.image.size(), &run);
        ASSERT_FALSE(expected.isNull()) << run.errors.toStdString();
        const double db = psnr(s.image, expected);
        std::printf("[ psnr ] %s, %s: %.1f dB\n", kind.name, s.path, db);
        EXPECT_GE(db, kind.shrinkFloorDb);
    }
}

// Bit fields the format does not allow, and pixels cut off, are refused with the damaged-photo
// message from a file and from a device, never shown.
TEST(BitFieldBitmapTest, LayoutsTheFormatForbidsAreRefusedAsDamaged)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"overlapping masks", bitFieldBitmap({32, {0x00FF0000, 0x0001FF00, 0x000000FF, 0}})},
        {"mask with a gap", bitFieldBitmap({32, {0x00F0F000, 0x00000F00, 0x000000FF, 0}})},
        {"mask past 16 bits", bitFieldBitmap({16, {0x0001F000, 0x000007E0, 0x0000001F, 0}})},
        {"pixels cut off", bitFieldBitmap({16, {0xF800, 0x07E0, 0x001F, 0}}).chopped(100)},
        {"masks cut off", bitFieldBitmap({32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}}).left(60)},
        {"colour table cut off", os2BitmapWithShortTable().left(40)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = imaging::testing::writeFile(dir, "photo.bmp", c.bytes);
        for (const imaging::DecodedPhoto& photo :
             {imaging::decodePhotoFile(path), imaging::testing::decodeThroughDevice(c.bytes)}) {
            EXPECT_FALSE(photo.ok());
            EXPECT_TRUE(photo.error.startsWith("Изображение повреждено или не читается: "))
                << photo.error.toStdString();
        }
    }
}

// A picture that reaches the encoder with palette indices past its table (as a damaged bitmap
// once decoded to) is written as a valid file: those pixels opaque black, the others exact.
TEST(IndexedPictureTest, IndicesPastTheTableAreWrittenAsValidFiles)
{
    ASSERT_FALSE(imageMagick().isEmpty()) << "ImageMagick, the tests' reference, is missing";
    QTemporaryDir dir;
    QImage indexed(8, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(220, 30, 30), qRgb(30, 30, 220)});
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) indexed.scanLine(y)[x] = uchar((x + y) % 5);
    QImage expected(indexed.size(), QImage::Format_ARGB32);
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x) {
            const int index = (x + y) % 5;
            expected.setPixel(x, y, index < 2 ? indexed.color(index) : qRgb(0, 0, 0));
        }
    // JPEG and lossy WebP have no palette, and their chroma rounding would blur these
    // single-pixel colours.
    for (const OutputFormat& format : OutputFormats) {
        if (format.encoder == EncoderId::Jpeg || format.encoder == EncoderId::Webp) continue;
        SCOPED_TRACE(format.extension);
        QByteArray bytes;
        ASSERT_TRUE(imaging::encodePhoto(indexed, format.encoder, std::nullopt, &bytes).ok());
        const QString path =
            imaging::testing::writeFile(dir, QString("out.") + format.extension, bytes);
        ProgramRun run;
        const QImage output = referenceDecode(path, indexed.size(), &run);
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        EXPECT_TRUE(outputMatches(format.encoder, output, expected));
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, PhotoKindsTest, ::testing::ValuesIn(photoKinds()),
                         [](const ::testing::TestParamInfo<PhotoKind>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

}  // namespace
}  // namespace umbravue::tools
