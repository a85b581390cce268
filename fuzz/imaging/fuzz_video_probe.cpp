// Feeds arbitrary bytes to the video module the way the sheets use it: the player probes the
// container from a device and is asked for a still. Nothing may crash or hang; a file that
// is no video gives no frame.
#include "imaging/LazyModules.h"
#include "imaging/VideoPlayback.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace umbravue::imaging;
    QString error;
    static const VideoModule* module = videoModule(&error);
    if (!module) std::abort();
    QBuffer device;
    device.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        module->still(device, QSize(32, 32), 0);
    return 0;
}
