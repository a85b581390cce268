/*
 * Makes test videos and takes single frames from them by two separate routes, so that tests can
 * hold one against the other. ffmpeg generates the video and decodes the reference frame, both
 * through convertWithProgram, while the second still comes from the loaded video module reading
 * the same bytes through a QBuffer.
 */
#include "VideoFrameChecks.h"

#include "ImagingTestSupport.h"
#include "imaging/LazyModules.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

namespace umbravue::imaging::testing {

QByteArray makeVideo(const QString& fileName, const QStringList& codecArguments, int width,
                     int height, double seconds, bool withSound, const QStringList& extraArguments)
{
    QStringList arguments{"-v", "error",
                          "-f", "lavfi",
                          "-i", QString("testsrc2=size=%1x%2:rate=25").arg(width).arg(height)};
    if (withSound)
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << "sine=frequency=440:sample_rate=48000";
    // The testsrc2 and sine inputs have no end of their own; -t after them bounds the output.
    arguments << "-t" << QString::number(seconds) << codecArguments << extraArguments;
    return convertWithProgram("ffmpeg", {}, "unused", fileName, arguments + QStringList{"{out}"});
}

QImage ffmpegFrameAt(const QByteArray& video, const QString& fileName, double seconds)
{
    // With -ss after -i, ffmpeg decodes from the start and drops frames up to the time.
    const QByteArray png = convertWithProgram(
        "ffmpeg", video, fileName, "frame.png",
        {"-v", "error", "-i", "{in}", "-ss", QString::number(seconds), "-frames:v", "1", "{out}"});
    QImage frame;
    frame.loadFromData(png, "PNG");
    return frame.convertToFormat(QImage::Format_RGB32);
}

const VideoModule& loadedVideoModule()
{
    QString error;
    const VideoModule* module = videoModule(&error);
    if (!module) {
        // ADD_FAILURE records but does not leave the function, and without a module there is
        // nothing to return a reference to.
        ADD_FAILURE() << error.toStdString();
        std::abort();
    }
    return *module;
}

VideoStill playerStillOf(const QByteArray& video, double seconds, QSize box)
{
    QByteArray bytes = video;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return loadedVideoModule().still(device, box, seconds);
}

}  // namespace umbravue::imaging::testing
