// The viewers end to end: from the Open action to the picture painted on screen, for an
// encrypted 24-megapixel JPEG in the main window against the same photo unencrypted in the
// plain viewer; and the peak heap while the main window steps through 20 such photos,
// against the size of one decoded screen-sized picture.
#include "AllocationPeak.h"

#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "ui/Paths.h"
#include "ui/ScriptedPrompts.h"
#include "ui/Unit7.h"
#include "ui/Unit7g.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QScreen>
#include <QWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace umbravue;

namespace {

// Both viewers open a folder of 20 photos: the plain one 20 copies of the JPEG, the main
// window 20 copies of its encrypted form, so the folder scans do the same work.
struct Photos {
    QTemporaryDir folder;
    QString plain = folder.filePath("plain/photo_00.jpg");
    QString encrypted = folder.filePath("enc/photo_00.zelt");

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
                line[x] = qRgb((x / 24 + noise) & 0xFF, (y / 16 + noise) & 0xFF, ((x + y) / 40) & 0xFF);
            }
        }
        QDir(folder.path()).mkdir("plain");
        QDir(folder.path()).mkdir("enc");
        image.save(plain, "JPG", 90);
        cipher::BuildKeyTables(u"код для замеров", cipher::ProgramKeyTables());
        cipher::EncryptPhotoFile(cipher::ProgramKeyTables(), ui::toFsPath(plain),
                                 ui::toFsPath(encrypted), ".jpg");
        for (int i = 1; i < 20; ++i) {
            const QString number = QString("%1").arg(i, 2, 10, QChar('0'));
            QFile::copy(plain, folder.filePath("plain/photo_" + number + ".jpg"));
            QFile::copy(encrypted, folder.filePath("enc/photo_" + number + ".zelt"));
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
    window.Panel6Click();
    window.repaint();  // the picture is on screen once this returns
}

void ShowEncryptedInMainWindow(benchmark::State& state)
{
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::TForm7 window;
    showAndExpose(window);
    for (auto _ : state)
        openAndPaint(window, script, photos().encrypted);
}

void ShowPlainInPlainViewer(benchmark::State& state)
{
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::TForm7 main;
    main.Panel14Click();
    showAndExpose(*main.plainViewer());
    for (auto _ : state)
        openAndPaint(*main.plainViewer(), script, photos().plain);
}

void PeakWhileSteppingThrough20(benchmark::State& state)
{
    ui::ScriptedPrompts script;
    ui::ScopedPrompts installed(script);
    ui::TForm7 window;
    showAndExpose(window);
    openAndPaint(window, script, photos().encrypted);
    std::int64_t peak = 0;
    for (auto _ : state) {
        bench::startPeakTracking();
        for (int i = 0; i < 20; ++i) {
            window.Panel3Click();
            window.repaint();
        }
        peak = std::max(peak, bench::peakBytesSinceStart());
    }
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const double pictureBytes = double(screen.width()) * screen.height() * 4;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["screen_picture_MB"] = pictureBytes / 1e6;
    state.counters["peak_per_picture"] = double(peak) / pictureBytes;
}

BENCHMARK(ShowEncryptedInMainWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ShowPlainInPlainViewer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PeakWhileSteppingThrough20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    photos();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
