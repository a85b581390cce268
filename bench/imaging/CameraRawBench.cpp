// Showing a camera raw file fitted into a 1280 x 800 window against dcraw extracting the
// camera's preview and djpeg decoding it, round by round with the sides alternating: the
// program reads the same preview, shrinking while it decodes.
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

double programSeconds(const QString& path)
{
    return bench::secondsOf([&] {
        const imaging::DecodedPhoto shown = imaging::decodePhotoFile(path, QSize(1280, 800));
        if (!shown.ok()) std::printf("not shown: %s\n", qPrintable(shown.error));
    });
}

double referenceSeconds(const QString& path)
{
    return bench::secondsOf([&] {
        const int status = QProcess::execute(
            "sh", {"-c", QString("dcraw -e -c '%1' | djpeg -pnm > /dev/null").arg(path)});
        if (status != 0) std::printf("dcraw -e | djpeg failed: %d\n", status);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.dng");
    {
        QFile file(path);
        const QByteArray dng = cameraDng();
        if (!file.open(QIODevice::WriteOnly) || file.write(dng) != dng.size()) return 1;
        std::printf("test photo: 6000 x 4000 DNG with a full-size JPEG preview, %.1f MB\n",
                    double(dng.size()) / 1e6);
    }
    std::printf("load before: %s\n", bench::loadAverages().c_str());
    programSeconds(path);  // warm-up: the module is loaded, the file is in the page cache
    referenceSeconds(path);
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        double program = 0, reference = 0;
        if (round % 2) {
            reference = referenceSeconds(path);
            program = programSeconds(path);
        } else {
            program = programSeconds(path);
            reference = referenceSeconds(path);
        }
        ours.push_back(program * 1000);
        theirs.push_back(reference * 1000);
        ratios.push_back(program / reference);
    }
    bench::printSpread("program, fitted into 1280 x 800 (ms)", bench::spreadOf(ours));
    bench::printSpread("dcraw -e | djpeg (ms)", bench::spreadOf(theirs));
    bench::printSpread("program / reference", bench::spreadOf(ratios), "(goal <= 1.2)");
    std::printf("load after: %s\n", bench::loadAverages().c_str());
    return 0;
}
