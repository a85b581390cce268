#pragma once
// HEIF and AVIF samples made on the spot with Debian's encoders (heif-enc, avifenc) from PNGs
// written here, and the byte edits that give them what the encoders cannot.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace umbravue::imaging::testing {

// Colour that runs one way across and another way down, so a turn or mirror shows everywhere,
// with a darker lower-left quarter. With alpha: the left quarter transparent, the next one
// half transparent.
QImage gradientPhoto(int width, int height, bool withAlpha = false);

// Runs `program options frame.png... -o out.<suffix>` on the frames written as 8-bit PNGs and
// gives the file it wrote (empty, with a test failure, when it failed).
QByteArray encodeWithTool(const QVector<QImage>& frames, const QString& program,
                          const QStringList& options, const QString& suffix);

// heif-enc has no rotation option: the first "pixi" property (the primary image's, 16 bytes)
// becomes an "irot" property of the same length, telling the primary image to be shown turned
// by quarterTurns x 90 degrees anticlockwise; libheif skips the bytes past the angle.
QByteArray withRotationProperty(QByteArray heif, int quarterTurns);

// Every "ispe" property announces width x height.
QByteArray withAnnouncedSize(QByteArray heif, quint32 width, quint32 height);

// The mean difference of two pictures of one size per channel (0..255): colour only where
// expected is not fully transparent, alpha everywhere.
double meanDifference(const QImage& got, const QImage& expected);

}  // namespace umbravue::imaging::testing
