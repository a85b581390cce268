// Feeds arbitrary bytes to the photo decoder the way the viewers use it: at full size, and
// shrunk into a small box (which takes JPEGs through the line-by-line decoder), from memory
// and from a device read while decoding.
#include "imaging/PhotoDecoder.h"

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
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    decodePhotoBytes(bytes, QSize(64, 48));
    decodePhotoBytes(bytes, QSize());
    QBuffer device;
    device.setData(bytes);
    if (device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        decodePhotoDevice(device, QSize(7, 5));
    return 0;
}
