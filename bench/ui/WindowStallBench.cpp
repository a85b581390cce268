// How long a window keeps its event loop from running during its long work: the plain
// viewer's preview building a sheet of 84 thumbnails of 24-megapixel JPEGs, and the compress
// tool's run over 50 of them. A 1 ms timer runs all along and the longest gap between two of
// its ticks is the longest time the window did not answer (want < 50 ms). After each run the
// same timer runs as long again with the program idle: that gap is what the machine itself
// gives, in the same minute, and the ratio of the two gaps is taken round by round. The work
// and the idle watch take turns at going first (the idle watch lasts as long as the work's
// last run); min, median and max over the rounds (UMBRAVUE_BENCH_ROUNDS, at least 5) are
// printed with the load of the machine before and after.
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/services/WindowJob.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/tools/CompressWindow.h"
#include "ui/widgets/PanelButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace umbravue;

namespace {

constexpr int SheetPhotos = browse::ThumbnailSheet::PortionSize;  // 84
constexpr int CompressedPhotos = 50;
constexpr int DistinctPhotos = 4;  // the 84 files are copies of these, in turn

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

void printWatched(const char* what, const std::vector<double>& values, const char* goal = "")
{
    bench::printSpread(what, bench::spreadOf(values), goal);
}

}  // namespace

// One compress run of the first 50 photos into a new folder, watched; the folder goes after.
Watch watchCompress(const Photos& photos, ui::ScriptedPrompts& script, int round)
{
    browse::PhotoList list;
    for (int i = 0; i < CompressedPhotos; ++i)
        list.append(photos.folder.filePath(QString("photo_%1.jpg").arg(i, 2, 10, QChar('0')))
                        .toStdString());
    ui::CompressWindow window(nullptr, list);
    window.show();
    window.findChild<QCheckBox*>("allFilesCheckBox")->setChecked(true);
    const QString output = photos.folder.filePath(QString("compressed%1").arg(round));
    script.answerSave(output);
    QTest::mouseClick(window.findChild<ui::PanelButton*>("runButton"), Qt::LeftButton);
    const Watch watch = watchEventLoop([] { return ui::WindowJob::running() == 0; });
    const int written = int(QDir(output).entryList(QDir::Files).size());
    if (written != CompressedPhotos) {
        std::fprintf(stderr, "the compress run wrote %d photos of %d\n", written, CompressedPhotos);
        std::exit(1);
    }
    QDir(output).removeRecursively();
    return watch;
}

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

    std::printf("load before: %s\n", bench::loadAverages().c_str());
    std::vector<double> buildStall, buildIdle, buildMs, compressStall, compressIdle, compressMs;
    std::vector<double> buildRatio, compressRatio;
    int buildTurn = 0, compressTurn = 0;
    const int rounds = bench::roundsToRun();
    for (int round = 0; round < rounds; ++round) {
        Watch build, idleAfterBuild, compress, idleAfterCompress;
        bench::inTurns(
            buildTurn,
            [&] {
                // The folder anew: the sheet of the round before goes and the next one is built.
                script.answerOpen(photos.first);
                viewer.openPhoto();
                viewer.openPreview();
                build = watchEventLoop([&] {
                    const ui::PreviewWindow* preview = viewer.preview();
                    return preview && preview->sheet().built;
                });
                const ui::PreviewWindow* preview = viewer.preview();
                if (!preview || preview->sheet().lastPageCount != SheetPhotos) {
                    std::fprintf(stderr, "the sheet was not built with %d cells\n", SheetPhotos);
                    std::exit(1);
                }
                const_cast<ui::PreviewWindow*>(preview)->close();
            },
            [&] {
                idleAfterBuild =
                    watchEventLoop({}, build.elapsedMs > 0 ? build.elapsedMs : buildMs.back());
            });
        bench::inTurns(
            compressTurn, [&] { compress = watchCompress(photos, script, round); },
            [&] {
                idleAfterCompress = watchEventLoop({}, compress.elapsedMs > 0 ? compress.elapsedMs
                                                                              : compressMs.back());
            });
        buildStall.push_back(build.longestGapMs);
        buildIdle.push_back(idleAfterBuild.longestGapMs);
        buildMs.push_back(build.elapsedMs);
        buildRatio.push_back(build.longestGapMs / idleAfterBuild.longestGapMs);
        compressStall.push_back(compress.longestGapMs);
        compressIdle.push_back(idleAfterCompress.longestGapMs);
        compressMs.push_back(compress.elapsedMs);
        compressRatio.push_back(compress.longestGapMs / idleAfterCompress.longestGapMs);
        std::printf("round %d: sheet %.0f ms, longest gap %.1f ms (idle %.1f); compress %.0f ms, "
                    "longest gap %.1f ms (idle %.1f)\n",
                    round + 1, build.elapsedMs, build.longestGapMs, idleAfterBuild.longestGapMs,
                    compress.elapsedMs, compress.longestGapMs, idleAfterCompress.longestGapMs);
    }
    std::printf("load after:  %s\n\n", bench::loadAverages().c_str());
    printWatched("longest event loop gap, sheet build (ms)", buildStall, "(want < 50)");
    printWatched("longest event loop gap idle, as long (ms)", buildIdle);
    printWatched("ratio gap in the sheet build / idle gap", buildRatio, "(reported)");
    printWatched("sheet build of 84 cells (ms)", buildMs);
    printWatched("longest event loop gap, compress of 50 (ms)", compressStall, "(want < 50)");
    printWatched("longest event loop gap idle, as long (ms)", compressIdle);
    printWatched("ratio gap in the compress run / idle gap", compressRatio, "(reported)");
    printWatched("compress run of 50 photos (ms)", compressMs);
    return 0;
}
