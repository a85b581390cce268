/*
 * Maps the decoder's seeks and reads onto an EncryptedPhotoSource, which must outlive the device.
 */
#include "fileops/EncryptedPhotoDevice.h"

#include <span>

namespace umbravue::fileops {

qint64 EncryptedPhotoDevice::size() const
{
    return qint64(source_.size());
}

bool EncryptedPhotoDevice::seek(qint64 position)
{
    // The position just past the last byte is allowed. The source moves only once QIODevice has
    // accepted the seek.
    if (position < 0 || position > size() || !QIODevice::seek(position)) return false;
    source_.seek(std::uint64_t(position));
    return true;
}

std::size_t EncryptedPhotoDevice::readAt(char* data, std::size_t size, std::uint64_t offset)
{
    try {
        source_.seek(offset);
        return source_.read(std::span(reinterpret_cast<std::uint8_t*>(data), size));
    } catch (...) {
        // Nothing resets the flag, so one failed read marks the whole decode.
        readFailed_ = true;
        throw;
    }
}

}  // namespace umbravue::fileops
