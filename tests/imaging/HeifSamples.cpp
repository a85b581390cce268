/*
 * Makes encoded samples for the decoder tests and measures how far a decoded picture is from its
 * source. A drawn image goes through an external encoder to bytes, which can then be patched in
 * place without changing their length, so box sizes and offsets stay valid. Failures are reported
 * as test expectations, and the functions still return a value.
 */
#include "HeifSamples.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <gtest/gtest.h>

namespace umbravue::imaging::testing {

QImage gradientPhoto(int width, int height, bool withAlpha)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool darker = x < width / 2 && y >= height / 2;
            // For width 301, columns 0 to 74 are fully transparent, 75 to 149 half transparent and
            // the rest opaque.
            const int alpha = !withAlpha || x >= width / 2 ? 255 : x < width / 4 ? 0 : 128;
            image.setPixel(
                x, y,
                qRgba(x * 255 / (width - 1), y * 255 / (height - 1), darker ? 40 : 200, alpha));
        }
    return image;
}

QByteArray encodeWithTool(const QVector<QImage>& frames, const QString& program,
                          const QStringList& options, const QString& suffix)
{
    QTemporaryDir dir;
    QStringList arguments = options;
    for (int i = 0; i < frames.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("frame%1.png").arg(i));
        EXPECT_TRUE(frames[i].save(path, "PNG"));
        arguments << path;
    }
    const QString out = dir.filePath(QStringLiteral("out.") + suffix);
    arguments << QStringLiteral("-o") << out;
    QProcess encoder;
    encoder.start(program, arguments);
    const bool finished = encoder.waitForFinished(120000);
    EXPECT_TRUE(finished && encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0)
        << program.toStdString() << ": " << encoder.readAllStandardError().toStdString();
    // The output must be read before `dir` goes out of scope and deletes it; if there is none, the
    // result is empty.
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray withRotationProperty(QByteArray heif, int quarterTurns)
{
    const qsizetype at = heif.indexOf("pixi");
    EXPECT_GT(at, 4);
    if (at <= 4) return heif;
    // Both type names are four bytes long, so nothing after them moves; the next byte then holds
    // the turn.
    heif.replace(at, 4, "irot");
    heif[at + 4] = char(quarterTurns);
    return heif;
}

QByteArray withAnnouncedSize(QByteArray heif, quint32 width, quint32 height)
{
    // size, "ispe", version and flags, then the width and the height.
    const auto put32 = [&](qsizetype at, quint32 value) {
        // The highest byte goes first: 20000 is written as 00 00 4E 20.
        for (int i = 0; i < 4; ++i) heif[at + i] = char(value >> (24 - 8 * i));
    };
    int found = 0;
    for (qsizetype at = heif.indexOf("ispe"); at > 0; at = heif.indexOf("ispe", at + 4)) {
        put32(at + 8, width);
        put32(at + 12, height);
        ++found;
    }
    EXPECT_GT(found, 0);
    return heif;
}

double meanDifference(const QImage& got, const QImage& expected)
{
    EXPECT_EQ(got.size(), expected.size());
    // 255 is the largest difference a channel can have, so a wrong size exceeds any smaller
    // tolerance, and no pixel outside `b` is read.
    if (got.size() != expected.size()) return 255;
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qAlpha(p) - qAlpha(q));
            ++count;
            // Colour under a fully transparent expected pixel is not compared, so such a pixel
            // adds one value to the mean instead of four.
            if (qAlpha(q) == 0) continue;
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
            count += 3;
        }
    return sum / double(count);
}

}  // namespace umbravue::imaging::testing
