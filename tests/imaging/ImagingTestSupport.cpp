/*
 * Makes small pictures, encodes them through Qt, libjpeg, hand-laid bytes or command-line tools,
 * decodes them and judges the pixels that come out. The usual path runs from a painted picture to
 * encoded bytes held in memory, perhaps through an edit that adds an orientation, then into the
 * decoder and on to the colour checks. The tools need real files, so those live in temporary
 * directories that last for one call, and only the bytes are handed back. A failed expectation
 * here is recorded without stopping the helper, so the caller may go on with empty bytes.
 */
#include "ImagingTestSupport.h"

#include "imaging/GifEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace umbravue::imaging::testing {

QImage quarterPhoto(int width, int height)
{
    // The new image is uninitialised; the four rectangles together cover every pixel. An odd size
    // gives the spare column and row to the right and lower quarters: a width of 41 splits into 20
    // and 21.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int halfW = width / 2, halfH = height / 2;
    painter.fillRect(0, 0, halfW, halfH, Qt::red);
    painter.fillRect(halfW, 0, width - halfW, halfH, Qt::green);
    painter.fillRect(0, halfH, halfW, height - halfH, Qt::blue);
    painter.fillRect(halfW, halfH, width - halfW, height - halfH, Qt::white);
    return image;
}

QByteArray encodeWithQt(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Stores the inks inverted, 255 meaning none, so that ink x K / 255 gives the colour back. The
// pixel (128, 64, 0) has K 128 and inks 255, 127, 0; 127 x 128 / 255 returns to about 64.
QByteArray encodeCmykJpeg(const QImage& image)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Must be set before the compressor is created, which may already report errors. The standard
    // handler ends the process on a fatal one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outLength = 0;
    // With a null `out` libjpeg allocates the memory itself and replaces it as the file grows; it
    // is ours to free.
    jpeg_mem_dest(&info, &out, &outLength);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first; the quality follows
    // because this call resets the tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> line(std::size_t(image.width()) * 4);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, int(info.next_scanline));
            const int k =
                std::max({qRed(p), qGreen(p), qBlue(p)});  // black is what no channel reaches
            // A black pixel has K 0 and would divide by zero, so its inks are 0 too.
            auto ink = [&](int c) { return k == 0 ? 0 : c * 255 / k; };
            unsigned char* at = &line[std::size_t(x) * 4];
            at[0] = static_cast<unsigned char>(ink(qRed(p)));
            at[1] = static_cast<unsigned char>(ink(qGreen(p)));
            at[2] = static_cast<unsigned char>(ink(qBlue(p)));
            at[3] = static_cast<unsigned char>(k);
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Only finishing writes out the last bytes and settles `out` and `outLength`, so the copy
    // below has to come after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outLength));
    std::free(out);
    return bytes;
}

QByteArray encodeGif(const QImage& image)
{
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(encodeGifToMemory(image, &bytes, &error)) << error.toStdString();
    return bytes;
}

namespace {

void appendU16(QByteArray& b, unsigned v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
// Low half first, so 0x00FF0000 is written as 00 00 FF 00.
void appendU32(QByteArray& b, quint32 v)
{
    appendU16(b, v & 0xFFFF);
    appendU16(b, v >> 16);
}

// Lays out a 4 x 2 bitmap with a two-colour palette. The headers and palette take 14 + 40 + 8 = 62
// bytes, which is also where the pixels start; ten bytes of runs make a file of 72.
QByteArray rleBitmap(unsigned bitsPerPixel, unsigned compression, const QByteArray& pixels)
{
    const quint32 paletteBytes = 2 * 4, headerBytes = 14 + 40 + paletteBytes;
    QByteArray b("BM");
    appendU32(b, headerBytes + pixels.size());
    appendU32(b, 0);
    appendU32(b, headerBytes);
    appendU32(b, 40);  // BITMAPINFOHEADER
    appendU32(b, 4);   // width
    appendU32(b, 2);   // height, bottom-up
    appendU16(b, 1);   // planes
    appendU16(b, bitsPerPixel);
    appendU32(b, compression);  // 1 = RLE8, 2 = RLE4
    appendU32(b, pixels.size());
    appendU32(b, 2835);
    appendU32(b, 2835);
    appendU32(b, 2);  // colours used
    appendU32(b, 0);
    appendU32(b, 0x00FF0000);  // index 0: red (stored B, G, R, 0)
    appendU32(b, 0x000000FF);  // index 1: blue
    return b + pixels;
}

}  // namespace

// Each pair is a count and an index, and a count of 0 starts an escape. Shown upright, the upper
// row is red, red, blue, blue and the lower one all blue.
QByteArray rle8Bitmap()
{
    // Bottom row: four of index 1; end of line; top row: two of 0, two of 1; end of bitmap.
    return rleBitmap(8, 1,
                     QByteArray::fromHex("0401"
                                         "0000"
                                         "02000201"
                                         "0001"));
}

// The same picture as the RLE8 one, so the same expectations fit both.
QByteArray rle4Bitmap()
{
    // RLE4 runs alternate the two nibbles of their byte: 0x11 repeats index 1, 0x00 index 0.
    return rleBitmap(4, 2,
                     QByteArray::fromHex("0411"
                                         "0000"
                                         "02000211"
                                         "0001"));
}

// Puts an Exif segment straight after the two-byte start marker, so `jpeg` must begin with that
// marker.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff = QByteArray::fromHex("49492A0008000000"  // little-endian TIFF, IFD at 8
                                          "0100"              // one entry
                                          "12010300010000000000000000000000");
    // Past the 8-byte header, the 2-byte entry count, and the entry's tag, type and count (2 + 2 +
    // 4). Little-endian: the low byte comes first, and only it is set.
    tiff[8 + 2 + 8] = char(orientation);  // the entry's SHORT value
    tiff.resize(8 + 2 + 12 + 4, 0);       // and no next IFD
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("FFE1");
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = payload.size() + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Runs the program on `input` saved as a file, with {in} and {out} in the arguments replaced by
// the paths. Gives empty bytes when the program fails or its output can't be opened.
QByteArray convertWithProgram(const QString& program, const QByteArray& input,
                              const QString& inputName, const QString& outputName,
                              const QStringList& arguments)
{
    QTemporaryDir dir;
    const QString in = writeFile(dir, inputName, input), out = dir.filePath(outputName);
    QStringList filled;
    for (QString argument : arguments) filled << argument.replace("{in}", in).replace("{out}", out);
    QProcess process;
    process.start(program, filled);
    // False when the program did not start or ran past a minute; the exit status is then not
    // consulted.
    const bool finished = process.waitForFinished(60000);
    const bool ok =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    EXPECT_TRUE(ok) << program.toStdString() << ": "
                    << process.readAllStandardError().toStdString();
    QFile written(out);
    if (!ok || !written.open(QIODevice::ReadOnly)) return {};
    return written.readAll();
}

// Every channel follows its own formula, so swapped channels show: pixel (1, 0) is red 7, green 0,
// blue 5, alpha 29. The format is not premultiplied, so colour survives under low alpha.
QImage translucentPhoto()
{
    QImage image(41, 29, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgba((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) * 5 % 256,
                                 (x * 29 + y * 5) % 256));
    return image;
}

QByteArray encodeWithCwebp(const QImage& picture, const QStringList& options)
{
    return convertWithProgram("cwebp", encodeWithQt(picture, "png"), "source.png", "photo.webp",
                              options + QStringList{"{in}", "-o", "{out}"});
}

// The frames differ plainly, quarters first and then black, so a decoder that shows the wrong one
// is noticed. `dir` must outlive the run, as it holds the second frame.
QByteArray animatedWebp()
{
    QTemporaryDir dir;
    QImage black(40, 30, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString second = writeFile(dir, "second.png", encodeWithQt(black, "png"));
    return convertWithProgram("img2webp", encodeWithQt(quarterPhoto(40, 30), "png"), "first.png",
                              "photo.webp", {"-lossless", "{in}", second, "-o", "{out}"});
}

QByteArray webpWithExifOrientation(const QByteArray& webp, int orientation)
{
    // A big-endian TIFF structure with one entry, the orientation, without the "Exif" mark.
    QByteArray tiff = QByteArray::fromHex("4D4D002A00000008000101120003000000010000000000000000");
    // Big-endian, so the high byte comes first: orientation 6 is stored as 00 06.
    tiff[8 + 2 + 8] = char(orientation >> 8);
    tiff[8 + 2 + 9] = char(orientation & 0xFF);
    QTemporaryDir dir;
    const QString exifFile = writeFile(dir, "exif.bin", tiff);
    return convertWithProgram("webpmux", webp, "plain.webp", "photo.webp",
                              {"-set", "exif", exifFile, "{in}", "-o", "{out}"});
}

DecodedPhoto decodeThroughDevice(const QByteArray& bytes, QSize box)
{
    QBuffer device;
    // The data has to be set while the buffer is still closed.
    device.setData(bytes);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return decodePhotoDevice(device, box);
}

QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(UMBRAVUE_FIXTURES_DIR "/imaging/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The file is closed, and so flushed, on return: another program can read it at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

::testing::AssertionResult colourNear(const QImage& image, int x, int y, QColor expected,
                                      int tolerance)
{
    // A point outside the picture, as in an empty one, is reported as a failure before any pixel
    // is read.
    if (!image.valid(x, y))
        return ::testing::AssertionFailure()
               << "(" << x << ", " << y << ") outside " << image.width() << " x " << image.height();
    const QColor got = image.pixelColor(x, y);
    // The largest difference of the three channels counts; alpha is ignored. (250, 6, 0) against
    // pure red gives 6.
    const int diff =
        std::max({std::abs(got.red() - expected.red()), std::abs(got.green() - expected.green()),
                  std::abs(got.blue() - expected.blue())});
    if (diff <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << x << ", " << y << ") is " << got.name().toStdString() << ", expected "
           << expected.name().toStdString();
}

// Probes the middle of each quarter, away from the edges that scaling and lossy codecs blur; 40 x
// 30 is read at (10, 7), (30, 7), (10, 22) and (30, 22). The size itself is not checked.
void expectQuarters(const QImage& image, int tolerance)
{
    const int w = image.width(), h = image.height();
    EXPECT_TRUE(colourNear(image, w / 4, h / 4, Qt::red, tolerance));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, h / 4, Qt::green, tolerance));
    EXPECT_TRUE(colourNear(image, w / 4, 3 * h / 4, Qt::blue, tolerance));
    EXPECT_TRUE(colourNear(image, 3 * w / 4, 3 * h / 4, Qt::white, tolerance));
}

// Wants a Cyrillic first letter and no two small Latin letters in a row: capitals such as HEIF
// pass, a library's English message does not.
bool readsInRussian(const QString& text)
{
    static const QRegularExpression latinWord(QStringLiteral("[a-z]{2,}"));
    return !text.isEmpty() && text.front().script() == QChar::Script_Cyrillic &&
           !latinWord.match(text).hasMatch();
}

}  // namespace umbravue::imaging::testing
