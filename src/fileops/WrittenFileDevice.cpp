/*
 * Serves reads from the bytes already written to the file, at the device's current position, while
 * the reported size grows as writing goes on.
 */
#include "fileops/WrittenFileDevice.h"

#include <exception>

namespace umbravue::fileops {

WrittenFileDevice::WrittenFileDevice(base::SafeOutputFile& file) : file_(file)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 WrittenFileDevice::size() const
{
    return static_cast<qint64>(file_.bytesWritten());
}

qint64 WrittenFileDevice::readData(char* data, qint64 maxSize)
{
    try {  // a decoder calls this: no exception may pass through it
        return static_cast<qint64>(file_.readBack(data, static_cast<std::size_t>(maxSize),
                                                  static_cast<std::uint64_t>(pos())));
    } catch (const std::exception&) {
        // QIODevice takes -1 as a read error, which keeps a failure distinct from zero bytes.
        return -1;
    }
}

}  // namespace umbravue::fileops
