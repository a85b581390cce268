// How long the plain viewer's preview keeps its event loop from running while it builds a
// sheet of 84 thumbnails of 24-megapixel JPEGs: a 1 ms timer runs all along and the longest
// gap between two of its ticks is the longest time the window did not answer (want < 50 ms).
// Each round first builds the sheet, then lets the same timer run as long again with the
// preview closed and the program idle: that gap is what the machine itself gives, in the
// same minute. Rounds alternate the two sides; min, median and max of 5 rounds are printed
// with the load of the machine before and after.
#include "CameraPhoto.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/support/ScriptedPrompts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace umbravue;

namespace {

constexpr int SheetPhotos = browse::ThumbnailSheet::PortionSize;  // 84
constexpr int DistinctPhotos = 4;  // the 84 files are copies of these, in turn
constexpr int Rounds = 5;

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A folder of 84 camera photos, photo_00.jpg first.
struct Photos {
    QTemporaryDir folder;
    QString first = folder.filePath("photo_00.jpg");

    Photos()
    {
        for (int v = 0; v < DistinctPhotos; ++v) {
            const QByteArray jpeg = bench::makeCameraJpeg(v);
            for (int i = v; i < SheetPhotos; i += DistinctPhotos) {
                QFile file(folder.filePath(QString("photo_%1.jpg").arg(i, 2, 10, QChar('0'))));
                if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                    std::abort();
            }
        }
    }
};

struct Watch {
    double longestGapMs = 0;
    double elapsedMs = 0;
};

// Runs the event loop with a 1 ms timer until finished() holds, or for runMs when it is given,
// and keeps the longest gap between two ticks.
Watch watchEventLoop(const std::function<bool()>& finished, double runMs = -1)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    Watch watch;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        watch.longestGapMs = std::max(watch.longestGapMs, millisecondsBetween(last, now));
        last = now;
        const bool over = runMs >= 0 ? millisecondsBetween(start, now) >= runMs : finished();
        if (over) loop.quit();
    });
    tick.start();
    loop.exec();
    watch.elapsedMs = millisecondsBetween(start, last);
    return watch;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Spread {
    double min, median, max;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void printSpread(const char* what, const std::vector<double>& values)
{
    const Spread s = spreadOf(values);
    std::printf("%-52s min %8.1f  median %8.1f  max %8.1f\n", what, s.min, s.median, s.max);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const Photos photos;
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::MainWindow main;
    main.openPlainViewer();
    ui::PlainViewer& viewer = *main.plainViewer();

    std::printf("load before: %s\n", loadAverage().c_str());
    std::vector<double> buildStall, idleStall, buildMs;
    for (int round = 0; round < Rounds; ++round) {
        // The folder anew: the sheet of the round before goes and the next one is built.
        script.answerOpen(photos.first);
        viewer.openPhoto();
        viewer.openPreview();
        const Watch build = watchEventLoop([&] {
            const ui::PreviewWindow* preview = viewer.preview();
            return preview && preview->sheet().built;
        });
        const ui::PreviewWindow* preview = viewer.preview();
        if (!preview || preview->sheet().lastPageCount != SheetPhotos) {
            std::fprintf(stderr, "the sheet was not built with %d cells\n", SheetPhotos);
            return 1;
        }
        const_cast<ui::PreviewWindow*>(preview)->close();
        const Watch idle = watchEventLoop({}, build.elapsedMs);
        buildStall.push_back(build.longestGapMs);
        idleStall.push_back(idle.longestGapMs);
        buildMs.push_back(build.elapsedMs);
        std::printf("round %d: build %.0f ms, longest gap %.1f ms; idle longest gap %.1f ms\n",
                    round + 1, build.elapsedMs, build.longestGapMs, idle.longestGapMs);
    }
    std::printf("load after:  %s\n\n", loadAverage().c_str());
    printSpread("longest event loop gap during the build (ms)", buildStall);
    printSpread("longest event loop gap idle, as long (ms)", idleStall);
    printSpread("build of 84 cells (ms)", buildMs);
    std::printf("median longest gap of the build: %.1f ms (want < 50)\n",
                spreadOf(buildStall).median);
    return 0;
}
