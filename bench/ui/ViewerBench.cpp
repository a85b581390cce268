// The viewers end to end: from the Open action to the picture painted on screen, for an
// encrypted 24-megapixel JPEG in the main window against the same photo unencrypted in the
// plain viewer, and the same photo sealed against its ".zelt" form, round by round with the
// three taking turns (the min, median and max of the per-round ratios are printed with the
// load average; UMBRAVUE_BENCH_ROUNDS sets the rounds, at least 5); and the peak heap while the
// main window steps through 20 such photos, against the size of one decoded screen-sized
// picture.
#include "AllocationPeak.h"
#include "RoundSpread.h"

#include "cipher/CodeEntry.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedPhotoFile.h"
#include "imaging/FilePaths.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/services/WindowJob.h"
#include "ui/support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace umbravue;

namespace {

// Both viewers open a folder of 20 photos: the plain one 20 copies of the JPEG, the main
// window 20 copies of its encrypted form, so the folder scans do the same work.
struct Photos {
    QTemporaryDir folder;
    QString plain = folder.filePath("plain/photo_00.jpg");
    QString encrypted = folder.filePath("enc/photo_00.zelt");
    QString sealed = folder.filePath("sealed/photo_00.zelt");

    Photos()
    {
        // A camera-like 6000 x 4000 photo: smooth gradients with fine noise, so it compresses
        // like a real one rather than like a flat colour.
        QImage image(6000, 4000, QImage::Format_RGB32);
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = int(random->bounded(24));
                line[x] =
                    qRgb((x / 24 + noise) & 0xFF, (y / 16 + noise) & 0xFF, ((x + y) / 40) & 0xFF);
            }
        }
        QDir(folder.path()).mkdir("plain");
        QDir(folder.path()).mkdir("enc");
        QDir(folder.path()).mkdir("sealed");
        image.save(plain, "JPG", 90);
        cipher::enterCode(u"код для замеров", cipher::programKeyTables(),
                          cipher::programSealedKeyRing());
        cipher::encryptPhotoFile(cipher::programKeyTables(), umbravue::toFsPath(plain),
                                 umbravue::toFsPath(encrypted), ".jpg");
        // At the default cost: the reading key is derived once, before the timed opens.
        cipher::sealPhotoFile(
            *cipher::programSealedKeyRing().writingKeys(cipher::DefaultSealedParams),
            umbravue::toFsPath(plain), umbravue::toFsPath(sealed),
            umbravue::toFsPath(sealed).stem().string() + ".jpg");
        for (int i = 1; i < 20; ++i) {
            const QString number = QString("%1").arg(i, 2, 10, QChar('0'));
            QFile::copy(plain, folder.filePath("plain/photo_" + number + ".jpg"));
            QFile::copy(encrypted, folder.filePath("enc/photo_" + number + ".zelt"));
            QFile::copy(sealed, folder.filePath("sealed/photo_" + number + ".zelt"));
        }
    }
};

Photos& photos()
{
    static Photos made;
    return made;
}

// Lets the window system show the window, so that repaint() really paints on both sides
// (until then a repaint of a window that was never exposed does nothing).
void showAndExpose(QWidget& window)
{
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void openAndPaint(ui::ViewerWindow& window, ui::ScriptedPrompts& script, const QString& path)
{
    script.answerOpen(path);
    window.openPhoto();
    window.repaint();  // the picture is on screen once this returns
}

std::map<std::string, double> figures;  // filled by the runs, printed at the end

// Both windows are open side by side and take turns in blocks of opens, the block that goes
// first changing from round to round, so a change in the machine's load falls on all alike.
// The first open of a block is not counted: it meets the memory the other window left behind,
// not the state a user stepping through photos in one window sees.
void ShowEncryptedAgainstPlain(benchmark::State& state)
{
    static int round = 0;
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::MainWindow main;
    main.openPlainViewer();
    ui::PlainViewer& plainViewer = *main.plainViewer();
    showAndExpose(main);
    showAndExpose(plainViewer);
    // The sealed photos' key, derived off the window's thread on the first open, is ready
    // before the timing starts, as for every photo after the first of a session.
    openAndPaint(main, script, photos().sealed);
    while (ui::WindowJob::running() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The median seconds of a block's counted opens.
    auto block = [&](ui::ViewerWindow& window, const QString& path) {
        constexpr int OpensPerBlock = 5;
        std::vector<double> times;
        for (int i = 0; i < OpensPerBlock; ++i) {
            QCoreApplication::processEvents();  // what is left waiting is not this open's work
            const double seconds = bench::secondsOf([&] { openAndPaint(window, script, path); });
            if (i > 0) times.push_back(seconds);
        }
        return bench::spreadOf(times).median;
    };
    for (auto _ : state) {
        double encrypted = 0, plain = 0, sealed = 0;
        bench::inTurns(round, {[&] { encrypted = block(main, photos().encrypted); },
                               [&] { plain = block(plainViewer, photos().plain); },
                               [&] { sealed = block(main, photos().sealed); }});
        state.SetIterationTime(encrypted);
        state.counters["plain_ms"] = plain * 1e3;
        state.counters["encrypted_ms"] = encrypted * 1e3;
        state.counters["sealed_ms"] = sealed * 1e3;
        state.counters["encrypted_ratio"] = encrypted / plain;
        state.counters["sealed_ratio"] = sealed / encrypted;
    }
}

void PeakWhileSteppingThrough20(benchmark::State& state)
{
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::MainWindow window;
    showAndExpose(window);
    openAndPaint(window, script, photos().encrypted);
    std::int64_t peak = 0;
    for (auto _ : state) {
        bench::startPeakTracking();
        for (int i = 0; i < 20; ++i) {
            window.goForward();
            window.repaint();
        }
        peak = std::max(peak, bench::peakBytesSinceStart());
    }
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const double pictureBytes = double(screen.width()) * screen.height() * 4;
    figures["peak_MB"] = double(peak) / 1e6;
    figures["picture_MB"] = pictureBytes / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["screen_picture_MB"] = pictureBytes / 1e6;
    state.counters["peak_per_picture"] = double(peak) / pictureBytes;
}

BENCHMARK(PeakWhileSteppingThrough20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    photos();
    benchmark::Initialize(&argc, argv);
    bench::registerInRounds("ShowEncryptedAgainstPlain", ShowEncryptedAgainstPlain);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    benchmark::Shutdown();
    std::printf("\nratios per round, the windows in turns:\n");
    reporter.printSpread("encrypted in the main window / plain in the plain viewer",
                         "ShowEncryptedAgainstPlain.encrypted_ratio", "(want <= 1.15)");
    reporter.printSpread("sealed / the same as .zelt, both in the main window",
                         "ShowEncryptedAgainstPlain.sealed_ratio", "(want <= 1.05)");
    reporter.printSpread("open to painted, plain viewer (ms)",
                         "ShowEncryptedAgainstPlain.plain_ms");
    reporter.printSpread("open to painted, main window, .zelt (ms)",
                         "ShowEncryptedAgainstPlain.encrypted_ms");
    reporter.printSpread("open to painted, main window, sealed (ms)",
                         "ShowEncryptedAgainstPlain.sealed_ms");
    if (figures.count("peak_MB"))
        std::printf("peak heap stepping through 20 photos / one screen-sized picture: %.2f  "
                    "(%.2f MB / %.2f MB, want <= 2)\n",
                    figures["peak_MB"] / figures["picture_MB"], figures["peak_MB"],
                    figures["picture_MB"]);
    return 0;
}
