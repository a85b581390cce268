/*
 * Turns a picture into a one-frame GIF in a byte array, in three steps. Pixels are first brought
 * to 32-bit ARGB, with the visible ones laid over white. Each then gets a palette index, exactly
 * where the colours fit the table and otherwise through giflib's quantizer followed by dithering.
 * Last, giflib's encoder writes palette and indices, and its output callback appends to the
 * caller's array.
 */
#include "imaging/GifWriter.h"

#include "base/LazyModule.h"
#include "imaging/WhiteBackground.h"

#include <gif_lib.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace umbravue::imaging {
namespace {

constexpr int MaxGifSide = 65535;
constexpr int PaletteSize = 256;

// Alpha 127 is transparent and 128 is not. Blending, exact indexing and dithering share this test,
// so they agree on which pixels get the transparent index.
bool isTransparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

struct Palette {
    std::vector<GifColorType> colours;
    // -1 when the picture has no transparent pixel.
    int transparentIndex = -1;
};

struct IndexedPicture {
    Palette palette;
    std::vector<GifByteType> indices;  // one per pixel, row by row
};

// Photos of few colours (drawings, icons, our own tests) keep every colour exactly.
bool indexExactly(const QImage& image, bool transparency, IndexedPicture* picture)
{
    // With transparency one entry is held back: 255 colours at indices 0 to 254, and index 255 for
    // transparent pixels.
    const int limit = PaletteSize - (transparency ? 1 : 0);
    QHash<QRgb, int> indexOf;
    picture->indices.resize(std::size_t(image.width()) * image.height());
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++at) {
            if (isTransparent(row[x])) {
                picture->indices[at] = GifByteType(limit);
                continue;
            }
            // Alpha is forced to full so pixels differing only in alpha share one entry.
            const QRgb colour = row[x] | 0xFF000000u;
            auto found = indexOf.constFind(colour);
            if (found == indexOf.constEnd()) {
                // One colour too many ends the attempt with the palette and indices half filled;
                // indexPicture() resets them before the quantizer runs.
                if (indexOf.size() == limit) return false;
                found = indexOf.insert(colour, int(indexOf.size()));
                picture->palette.colours.push_back({GifByteType(qRed(colour)),
                                                    GifByteType(qGreen(colour)),
                                                    GifByteType(qBlue(colour))});
            }
            picture->indices[at] = GifByteType(*found);
        }
    }
    if (transparency) {
        // Padding puts the transparent entry at the index already written above: with 3 colours,
        // entries 3 to 254 are black filler and 255 is transparent.
        picture->palette.colours.resize(limit, GifColorType{0, 0, 0});
        picture->palette.colours.push_back({0, 0, 0});
        picture->palette.transparentIndex = limit;
    }
    return true;
}

// Nearest palette colour, remembered per 15-bit colour cell: dithering asks millions of times.
class NearestColour {
public:
    // Keeps a reference, so the palette must outlive this object. Entries from usable onward are
    // not searched, which keeps visible pixels off the transparent index.
    explicit NearestColour(const std::vector<GifColorType>& colours, int usable)
        : colours_(colours), usable_(usable)
    {
        cache_.fill(-1);
    }
    int operator()(int r, int g, int b)
    {
        // The top five bits of each channel: 200, 100, 50 give 25, 12, 6 and cell 25990. The first
        // colour seen in a cell settles the answer for all later ones there.
        const int cell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        if (cache_[cell] < 0) cache_[cell] = search(r, g, b);
        return cache_[cell];
    }

private:
    int search(int r, int g, int b) const
    {
        int best = 0, bestDistance = INT32_MAX;
        for (int i = 0; i < usable_; ++i) {
            const int dr = colours_[i].Red - r, dg = colours_[i].Green - g,
                      db = colours_[i].Blue - b;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }
    const std::vector<GifColorType>& colours_;
    int usable_;
    std::array<int, 32768> cache_;
};

// giflib wants the channels in separate planes. The index per pixel it also returns is dropped,
// since ditherInto() works out its own.
bool medianCutPalette(const QImage& image, int colourCount, std::vector<GifColorType>* colours)
{
    const std::size_t pixels = std::size_t(image.width()) * image.height();
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), ignored(pixels);
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++at) {
            red[at] = GifByteType(qRed(row[x]));
            green[at] = GifByteType(qGreen(row[x]));
            blue[at] = GifByteType(qBlue(row[x]));
        }
    }
    // The full 256 entries are set up front, so with 255 quantized colours the black last entry is
    // there for transparency.
    colours->assign(PaletteSize, GifColorType{0, 0, 0});
    int size = colourCount;
    return GifQuantizeBuffer(unsigned(image.width()), unsigned(image.height()), &size, red.data(),
                             green.data(), blue.data(), ignored.data(), colours->data()) == GIF_OK;
}

// Floyd-Steinberg: each pixel's rounding error is passed on to its unvisited neighbours, so
// areas keep their average colour.
void ditherInto(const QImage& image, bool transparency, IndexedPicture* picture, int usable)
{
    const int w = image.width();
    NearestColour nearest(picture->palette.colours, usable);
    // Errors are kept in sixteenths. Pixel x sits at x + 1, so its neighbours on both sides exist
    // even at the row's ends.
    std::vector<std::array<int, 3>> errorThis(std::size_t(w) + 2), errorNext(std::size_t(w) + 2);
    picture->indices.resize(std::size_t(w) * image.height());
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // After the swap this holds the row just finished, so it must be cleared.
        std::fill(errorNext.begin(), errorNext.end(), std::array<int, 3>{0, 0, 0});
        for (int x = 0; x < w; ++x, ++at) {
            // Transparent pixels drop the error carried to them and pass none on.
            if (transparency && isTransparent(row[x])) {
                picture->indices[at] = GifByteType(picture->palette.transparentIndex);
                continue;
            }
            const auto& carried = errorThis[std::size_t(x) + 1];
            const int want[3] = {std::clamp(qRed(row[x]) + carried[0] / 16, 0, 255),
                                 std::clamp(qGreen(row[x]) + carried[1] / 16, 0, 255),
                                 std::clamp(qBlue(row[x]) + carried[2] / 16, 0, 255)};
            const int index = nearest(want[0], want[1], want[2]);
            picture->indices[at] = GifByteType(index);
            const GifColorType& got = picture->palette.colours[std::size_t(index)];
            const int error[3] = {want[0] - got.Red, want[1] - got.Green, want[2] - got.Blue};
            // The shares add up to 16. An error of 10 adds 70 to the right, and 30, 50 and 10
            // below; alone, the 70 shifts the right neighbour by 70 / 16 = 4.
            for (int c = 0; c < 3; ++c) {
                errorThis[std::size_t(x) + 2][c] += error[c] * 7;
                errorNext[std::size_t(x)][c] += error[c] * 3;
                errorNext[std::size_t(x) + 1][c] += error[c] * 5;
                errorNext[std::size_t(x) + 2][c] += error[c];
            }
        }
        std::swap(errorThis, errorNext);
    }
}

IndexedPicture indexPicture(const QImage& image, bool transparency, bool* ok)
{
    IndexedPicture picture;
    if (indexExactly(image, transparency, &picture)) {
        *ok = true;
        return picture;
    }
    picture = {};
    const int usable = PaletteSize - (transparency ? 1 : 0);
    *ok = medianCutPalette(image, usable, &picture.palette.colours);
    if (!*ok) return picture;
    if (transparency) picture.palette.transparentIndex = usable;
    ditherInto(image, transparency, &picture, usable);
    return picture;
}

// giflib's write callback: a return value other than length would count as a failed write.
int appendOutput(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// GIF colour tables hold a power of two of entries.
int paddedPaletteSize(std::size_t colours)
{
    // Two is the smallest table the format can express; 3 colours give 4, 256 stay 256.
    int size = 2;
    while (std::size_t(size) < colours) size *= 2;
    return size;
}

QString gifErrorText(int code)
{
    const char* text = GifErrorString(code);
    return QStringLiteral("Ошибка записи GIF: %1").arg(QString::fromUtf8(text ? text : "?"));
}

bool writeGif(const QImage& image, const IndexedPicture& picture, QByteArray* out, QString* error)
{
    int code = 0;
    GifFileType* gif = EGifOpen(out, appendOutput, &code);
    if (!gif) {
        *error = gifErrorText(code);
        return false;
    }
    std::vector<GifColorType> table = picture.palette.colours;
    table.resize(std::size_t(paddedPaletteSize(table.size())), GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(int(table.size()), table.data());
    bool ok = map != nullptr;
    if (ok && picture.palette.transparentIndex >= 0) {
        // Transparency needs GIF89a, and the version goes out with the screen descriptor, so it is
        // set first.
        EGifSetGifVersion(gif, true);
    }
    ok = ok && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK;
    if (ok && picture.palette.transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = picture.palette.transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        // The control block applies to the image that follows, so it precedes the image
        // descriptor.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y) {
        auto* line =
            const_cast<GifPixelType*>(picture.indices.data() + std::size_t(y) * image.width());
        ok = EGifPutLine(gif, line, image.width()) == GIF_OK;
    }
    // Read before closing, which frees gif.
    if (!ok) *error = gifErrorText(gif->Error);
    GifFreeMapObject(map);
    // Closing runs after a failure too, to release gif; its own error is reported only when
    // nothing failed earlier.
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        *error = gifErrorText(code);
        ok = false;
    }
    return ok;
}

}  // namespace

bool encodeGifWithGiflib(const QImage& source, QByteArray* out, QString* error)
{
    out->clear();
    if (source.isNull()) {
        *error = QStringLiteral("Нет изображения для записи");
        return false;
    }
    if (source.width() > MaxGifSide || source.height() > MaxGifSide) {
        *error = QStringLiteral("Изображение слишком велико для GIF");
        return false;
    }
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // GIF keeps only all or nothing: pixels below half cover become the transparent colour,
    // the others show what they would over white.
    bool transparency = false;
    if (image.hasAlphaChannel()) {
        for (int y = 0; y < image.height(); ++y) {
            // scanLine() detaches a shared image, so the caller's pixels stay as they were.
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (isTransparent(row[x]))
                    transparency = true;
                else
                    row[x] = overWhite(row[x]);
            }
        }
    }
    bool ok = false;
    const IndexedPicture picture = indexPicture(image, transparency, &ok);
    if (!ok) {
        *error = QStringLiteral("Не удалось построить палитру GIF");
        return false;
    }
    if (!writeGif(image, picture, out, error)) {
        // Bytes appended before the failure are dropped, so a failed call leaves out empty.
        out->clear();
        return false;
    }
    return true;
}

}  // namespace umbravue::imaging

// The name must match GifModuleEntry in GifWriter.h. The table is static so the returned pointer
// stays valid after the call.
UMBRAVUE_MODULE_ENTRY const void* umbravueGifWriter()
{
    static const umbravue::imaging::GifWriter Writer{umbravue::imaging::encodeGifWithGiflib};
    return &Writer;
}
