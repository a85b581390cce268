#pragma once
// Shared helpers of the imaging tests: a photo of known pixels, temporary folders and
// byte-level fixtures.
#include "imaging/PhotoDecoder.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace umbravue::imaging::testing {

// 40 x 30 with four flat quarters: red top-left, green top-right, blue bottom-left, white
// bottom-right. Flat areas survive lossy formats; unequal sides show any transposition.
QImage quarterPhoto(int width = 40, int height = 30);

// Whether a text a window shows reads in Russian: it starts with a Cyrillic letter and holds
// no word of small Latin letters (a library's English; format names such as HEIF stay).
bool readsInRussian(const QString& text);

// Qt's encoder for a format ("jpeg", "png", "bmp", "tiff", "ico"), in memory.
QByteArray encodeWithQt(const QImage& image, const char* format, int quality = -1);

// The picture as a CMYK JPEG in the Adobe convention (255 is no ink), written by libjpeg:
// Qt writes none.
QByteArray encodeCmykJpeg(const QImage& image);

// A GIF of the same picture, written through our own encoder.
QByteArray encodeGif(const QImage& image);

// Hand-written 4 x 2 RLE8 and RLE4 bitmaps: top row red red blue blue, bottom row all blue.
QByteArray rle8Bitmap();
QByteArray rle4Bitmap();

// The JPEG with an EXIF block announcing the given orientation (1..8).
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// Runs a command-line encoder or decoder (cjxl, djxl, cwebp ...) in a folder of its own:
// `input` is written there as inputName, and in `arguments` "{in}" and "{out}" stand for that
// file and for outputName (anywhere in an argument). Gives what the program wrote, or empty (and a test failure with
// the program's messages) when it failed.
QByteArray convertWithProgram(const QString& program, const QByteArray& input,
                              const QString& inputName, const QString& outputName,
                              const QStringList& arguments);

// 41 x 29, unequal odd sides, with every level of transparency and many colours: a turn or a
// lossless round trip that moves or changes any pixel shows.
QImage translucentPhoto();

// The picture as libwebp's own encoder codes it, with its options ("-lossless", "-q", "80").
QByteArray encodeWithCwebp(const QImage& picture, const QStringList& options);

// A WebP animation of two frames coded losslessly by libwebp's img2webp: the quarters of
// quarterPhoto(40, 30), then all black.
QByteArray animatedWebp();

// The WebP photo with an EXIF chunk announcing the given orientation (1..8), set by libwebp's
// webpmux.
QByteArray webpWithExifOrientation(const QByteArray& webp, int orientation);

// Decodes the bytes as a device that is read while decoding (an unbuffered QBuffer).
umbravue::imaging::DecodedPhoto decodeThroughDevice(const QByteArray& bytes, QSize box = {});
QByteArray readFixture(const QString& name);
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// The colour at (x, y) is near the expected one (lossy formats move colours a little).
::testing::AssertionResult colourNear(const QImage& image, int x, int y, QColor expected,
                                      int tolerance = 24);

// The four quarters of quarterPhoto(), checked at their centres after any scaling.
void expectQuarters(const QImage& image, int tolerance = 24);

}  // namespace umbravue::imaging::testing
