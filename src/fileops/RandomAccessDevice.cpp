/*
 * Turns each Qt read into a readAt call at the device's current position, and an exception from it
 * into -1 with an error text.
 */
#include "fileops/RandomAccessDevice.h"

#include "fileops/FileMessages.h"

#include <exception>

namespace umbravue::fileops {

RandomAccessDevice::RandomAccessDevice()
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 RandomAccessDevice::readData(char* data, qint64 maxSize)
{
    try {
        return qint64(readAt(data, std::size_t(maxSize), std::uint64_t(pos())));
    } catch (const std::exception& error) {
        setErrorString(QString::fromStdString(errorText(error)));
        return -1;
    }
}

}  // namespace umbravue::fileops
