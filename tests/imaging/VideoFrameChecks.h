#pragma once
// Videos made on the spot by ffmpeg's own encoders from its test sources, ffmpeg's decode of a
// frame as the independent reference, and the program's player read through a device.
#include "imaging/VideoPlayback.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace umbravue::imaging::testing {

// A video of `seconds` of ffmpeg's moving test picture (testsrc2) of width x height at 25
// frames a second, coded with `codecArguments` into the container `fileName` names;
// `extraArguments` go before the output (metadata, a sound track's codec).
QByteArray makeVideo(const QString& fileName, const QStringList& codecArguments, int width = 320,
                     int height = 240, double seconds = 2, bool withSound = false,
                     const QStringList& extraArguments = {});

// ffmpeg's decode of the frame shown at `seconds`, upright, at the frame's own size.
QImage ffmpegFrameAt(const QByteArray& video, const QString& fileName, double seconds);

// The video module, loaded (a test failure when it is not).
const VideoModule& loadedVideoModule();

// The player's still at `seconds` (or, with a negative time, the first frame that is not almost
// black), read from the bytes through a device, at the frame's own size.
VideoStill playerStillOf(const QByteArray& video, double seconds, QSize box = {});

}  // namespace umbravue::imaging::testing
