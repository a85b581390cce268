// The memory a session keeps: the resident memory of the program once the first photo is on
// screen, for a folder of sealed photos against the same photos in the ".zelt" format. Each
// side runs in a fresh process of its own (this program run again as a child), as a user's
// session would: the main window, the session's cost choice, the code entered, the first photo
// of the folder opened and painted, then /proc/self/statm read. Sides alternate round by round;
// the sealed photos are written at the default cost and, with UMBRAVUE_BENCH_SEALED_KIB, at a
// larger memory cost such as a tuned session writes. The cost choice starts at once rather
// than half a second after the window, so its trial derivation has run by the time of the figure.
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "cipher/CodeEntry.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SessionWriting.h"
#include "imaging/FilePaths.h"
#include "ui/main/MainWindow.h"
#include "ui/services/SealedCostChoiceJob.h"
#include "ui/services/WindowJob.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace umbravue;

namespace {

constexpr char16_t Code[] = u"код для замеров";
constexpr int PhotoCount = 5;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// VmHWM: the most this process has held resident since it started.
double peakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    double kB = 0;
    while (status >> word)
        if (word == "VmHWM:" && status >> kB) break;
    return kB * 1024 / 1e6;
}

// One side, in its own process: prints the resident memory with the first photo on screen.
int runSession(const QString& firstPhoto)
{
    ui::MainWindow window;
    window.show();
    ui::SealedCostChoiceJob costChoice(&window, cipher::programSessionWriting(), 0);
    bool costChosen = false;
    QObject::connect(&costChoice, &ui::SealedCostChoiceJob::chosen, [&] { costChosen = true; });
    cipher::enterCode(Code, cipher::programKeyTables(), cipher::programSealedKeyRing());
    window.openGivenFile(firstPhoto);
    while (!costChosen || !window.photoShown() || ui::WindowJob::running() > 0 ||
           !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
    QCoreApplication::processEvents();
    std::printf("%.2f %.2f\n", residentMegabytes(), peakResidentMegabytes());
    return 0;
}

struct Folders {
    QTemporaryDir root;
    QString old = root.filePath("old"), sealed = root.filePath("sealed");

    explicit Folders(cipher::SealedParams sealedParams)
    {
        QDir(root.path()).mkdir("old");
        QDir(root.path()).mkdir("sealed");
        const QString jpeg = root.filePath("photo.jpg");
        QFile file(jpeg);
        if (!file.open(QIODevice::WriteOnly) || file.write(bench::makeCameraJpeg()) < 0)
            std::exit(1);
        file.close();
        cipher::enterCode(Code, cipher::programKeyTables(), cipher::programSealedKeyRing());
        const auto keys = cipher::programSealedKeyRing().writingKeys(sealedParams);
        for (int i = 0; i < PhotoCount; ++i) {
            const QString name = QString("/photo_%1.zelt").arg(i, 2, 10, QChar('0'));
            cipher::encryptPhotoFile(cipher::programKeyTables(), toFsPath(jpeg),
                                     toFsPath(old + name), ".jpg");
            cipher::sealPhotoFile(*keys, toFsPath(jpeg), toFsPath(sealed + name),
                                  toFsPath(name).stem().string() + ".jpg");
        }
    }
    QString first(const QString& folder) const { return folder + "/photo_00.zelt"; }
};

struct Resident {
    double now = 0, peak = 0;  // MB
};

Resident sessionResident(const QString& photo)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--one-session", photo});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the session for %s failed\n", qPrintable(photo));
        std::exit(1);
    }
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2) std::exit(1);
    return {words[0].toDouble(), words[1].toDouble()};
}

void show(const char* what, const std::vector<double>& values, const char* unit)
{
    const bench::Spread s = bench::spreadOf(values);
    std::printf("  %-44s min %8.3f  median %8.3f  max %8.3f%s\n", what, s.min, s.median, s.max,
                unit);
}

void measure(const char* title, cipher::SealedParams params)
{
    const Folders folders(params);
    std::vector<double> old, sealed, ratios, oldPeak, sealedPeak;
    int round = 0;
    const std::string loadBefore = bench::loadAverages();
    for (int i = 0; i < bench::roundsToRun(); ++i) {
        Resident oldSide, sealedSide;
        bench::inTurns(
            round, [&] { oldSide = sessionResident(folders.first(folders.old)); },
            [&] { sealedSide = sessionResident(folders.first(folders.sealed)); });
        old.push_back(oldSide.now);
        sealed.push_back(sealedSide.now);
        ratios.push_back(sealedSide.now / oldSide.now);
        oldPeak.push_back(oldSide.peak);
        sealedPeak.push_back(sealedSide.peak);
    }
    std::printf("%s (sealed at %u passes, %u MiB; %d rounds; load before %s, after %s)\n", title,
                params.passes, params.memoryKiB / 1024, round, loadBefore.c_str(),
                bench::loadAverages().c_str());
    show("resident with the photo on screen, .zelt", old, " MB");
    show("resident with the photo on screen, sealed", sealed, " MB");
    show("sealed / .zelt, round by round", ratios, "   (want <= 1.1)");
    // The derivation's memory is held while it runs, so the peak of a sealed session is the
    // derivation's cost above what the session held then: that is the price of the format.
    show("peak resident (VmHWM), .zelt", oldPeak, " MB");
    show("peak resident (VmHWM), sealed", sealedPeak, " MB");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == "--one-session") return runSession(arguments[2]);

    measure("resident memory with the first photo on screen", cipher::DefaultSealedParams);
    if (const char* kib = std::getenv("UMBRAVUE_BENCH_SEALED_KIB"))
        measure("the same at a tuned cost",
                {1, static_cast<std::uint32_t>(std::strtoul(kib, nullptr, 10))});
    return 0;
}
