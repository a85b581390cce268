// The viewers end to end: from the Open action to the picture painted on screen, for an
// encrypted 24-megapixel JPEG in the main window against the same photo unencrypted in the
// plain viewer, and the same photo sealed against its ".zelt" form; and the peak heap while the main window steps through 20 such photos,
// against the size of one decoded screen-sized picture.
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

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Both windows are open side by side and take turns in blocks of opens, so a change in the
// machine's load falls on both alike. The first open of a block is not counted: it meets
// the memory the other window left behind, not the state a user stepping through photos
// in one window sees.
void ShowEncryptedAgainstPlain(benchmark::State& state)
{
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::MainWindow main;
    main.openPlainViewer();
    ui::PlainViewer& plainViewer = *main.plainViewer();
    showAndExpose(main);
    showAndExpose(plainViewer);
    std::vector<double> encrypted, plain, sealed;
    // The sealed photos' key, derived off the window's thread on the first open, is ready
    // before the timing starts, as for every photo after the first of a session.
    openAndPaint(main, script, photos().sealed);
    while (ui::WindowJob::running() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto block = [&](ui::ViewerWindow& window, const QString& path, std::vector<double>& times) {
        constexpr int OpensPerBlock = 5;
        for (int i = 0; i < OpensPerBlock; ++i) {
            QCoreApplication::processEvents();  // what is left waiting is not this open's work
            const auto start = std::chrono::steady_clock::now();
            openAndPaint(window, script, path);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (i > 0) times.push_back(seconds);
        }
    };
    for (auto _ : state) {
        block(main, photos().encrypted, encrypted);
        block(plainViewer, photos().plain, plain);
        block(main, photos().sealed, sealed);
    }
    figures["sealed_ms"] = median(sealed) * 1e3;
    state.counters["sealed_ms"] = figures["sealed_ms"];
    figures["encrypted_ms"] = median(encrypted) * 1e3;
    figures["plain_ms"] = median(plain) * 1e3;
    state.counters["encrypted_ms"] = figures["encrypted_ms"];
    state.counters["plain_ms"] = figures["plain_ms"];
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

BENCHMARK(ShowEncryptedAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(PeakWhileSteppingThrough20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    photos();
    benchmark::Initialize(&argc, argv);
    std::printf("load average before: %s\n", umbravue::bench::loadAverages().c_str());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("load average after: %s\n", umbravue::bench::loadAverages().c_str());
    benchmark::Shutdown();
    std::printf("\nratios (medians of this run):\n");
    if (figures.count("encrypted_ms"))
        std::printf("  encrypted photo in the main window / plain photo in the plain viewer: %.3f  "
                    "(%.1f ms / %.1f ms, want <= 1.15)\n",
                    figures["encrypted_ms"] / figures["plain_ms"], figures["encrypted_ms"],
                    figures["plain_ms"]);
    if (figures.count("sealed_ms"))
        std::printf("  sealed photo / the same as .zelt, both in the main window: %.3f  "
                    "(%.1f ms / %.1f ms, want <= 1.05)\n",
                    figures["sealed_ms"] / figures["encrypted_ms"], figures["sealed_ms"],
                    figures["encrypted_ms"]);
    if (figures.count("peak_MB"))
        std::printf("  peak heap stepping through 20 photos / one screen-sized picture: %.2f  "
                    "(%.2f MB / %.2f MB, want <= 2)\n",
                    figures["peak_MB"] / figures["picture_MB"], figures["peak_MB"],
                    figures["picture_MB"]);
    return 0;
}
