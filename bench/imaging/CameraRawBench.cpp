// Showing a camera raw file fitted into a 1280 x 800 window against dcraw extracting the
// camera's preview and djpeg decoding it, round by round with the sides alternating: the
// program reads the same preview, shrinking while it decodes. Then a raw file without a
// preview, whose sensor data is developed at half size for the window, against dcraw's own
// half-size develop: wall and CPU time, since LibRaw's own threads would show in the CPU time.
#include "CameraPhoto.h"
#include "RoundSpread.h"
#include "TestTiff.h"

#include "imaging/PhotoDecoder.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace umbravue;

// A 24-megapixel DNG: 6000 x 4000 sensor of 16-bit samples and a full-size JPEG preview.
QByteArray cameraDng()
{
    const QByteArray jpeg = bench::makeCameraJpeg();
    const imaging::DecodedPhoto picture = imaging::decodePhotoBytes(jpeg);
    return imaging::testing::writeDng(
        {.sensor = picture.image, .previewJpeg = jpeg, .previewSize = picture.image.size()});
}

// The same sensor data and no preview: the program develops it.
QByteArray sensorOnlyDng()
{
    const imaging::DecodedPhoto picture = imaging::decodePhotoBytes(bench::makeCameraJpeg());
    return imaging::testing::writeDng({.sensor = picture.image});
}

bench::Cost programCost(const QString& path)
{
    return bench::costOf(RUSAGE_SELF, [&] {
        const imaging::DecodedPhoto shown = imaging::decodePhotoFile(path, QSize(1280, 800));
        if (!shown.ok()) std::printf("not shown: %s\n", qPrintable(shown.error));
    });
}

bench::Cost referenceCost(const QString& command)
{
    return bench::costOf(RUSAGE_CHILDREN, [&] {
        const int status = QProcess::execute("sh", {"-c", command});
        if (status != 0) std::printf("%s failed: %d\n", qPrintable(command), status);
    });
}

bool writeTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Rounds of the program showing the file and the reference command, the sides alternating.
void compare(const char* what, const QString& path, const char* referenceName,
             const QString& reference, int rounds)
{
    programCost(path);  // warm-up: the module is loaded, the file is in the page cache
    referenceCost(reference);
    std::vector<double> ours, theirs, ratios, ourCpu, theirCpu;
    for (int turn = 0; turn < rounds;) {
        bench::Cost program, other;
        bench::inTurns(
            turn, [&] { program = programCost(path); }, [&] { other = referenceCost(reference); });
        ours.push_back(program.wall * 1000);
        theirs.push_back(other.wall * 1000);
        ratios.push_back(program.wall / other.wall);
        ourCpu.push_back(program.cpu * 1000);
        theirCpu.push_back(other.cpu * 1000);
    }
    std::printf("%s:\n", what);
    bench::printSpread("program, fitted into 1280 x 800 (ms)", bench::spreadOf(ours));
    bench::printSpread("program, CPU time (ms)", bench::spreadOf(ourCpu));
    bench::printSpread(referenceName, bench::spreadOf(theirs));
    bench::printSpread("reference, CPU time (ms)", bench::spreadOf(theirCpu));
    bench::printSpread((std::string(what) + ", program / reference").c_str(),
                       bench::spreadOf(ratios), "(goal <= 1.2)");
    std::printf("load: %s\n", bench::loadAverages().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    if (!bench::reportPeers({"dcraw", "djpeg"})) {
        std::fprintf(stderr,
                     "the bench measures against dcraw and djpeg (dcraw, libjpeg-turbo-progs)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString previewed = dir.filePath("camera.dng"), sensor = dir.filePath("sensor.dng");
    const QByteArray dng = cameraDng();
    if (!writeTo(previewed, dng) || !writeTo(sensor, sensorOnlyDng())) return 1;
    std::printf("test photo: 6000 x 4000 DNG with a full-size JPEG preview, %.1f MB\n",
                double(dng.size()) / 1e6);
    std::printf("load before: %s\n", bench::loadAverages().c_str());
    compare("the camera's preview", previewed, "dcraw -e | djpeg (ms)",
            QString("dcraw -e -c '%1' | djpeg -pnm > /dev/null").arg(previewed), rounds);
    compare("sensor data at half size", sensor, "dcraw -h -w (ms)",
            QString("dcraw -h -w -c '%1' > /dev/null").arg(sensor), rounds);
    return 0;
}
