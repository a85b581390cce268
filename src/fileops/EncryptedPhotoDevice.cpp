#include "fileops/EncryptedPhotoDevice.h"

#include "fileops/FileMessages.h"

#include <exception>
#include <span>

namespace umbravue::fileops {

EncryptedPhotoDevice::EncryptedPhotoDevice(cipher::EncryptedPhotoReader& reader) : reader_(reader)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 EncryptedPhotoDevice::size() const
{
    return qint64(reader_.size());
}

bool EncryptedPhotoDevice::seek(qint64 position)
{
    if (position < 0 || position > size() || !QIODevice::seek(position)) return false;
    reader_.seek(std::uint64_t(position));
    return true;
}

qint64 EncryptedPhotoDevice::readData(char* data, qint64 maxSize)
{
    // The decoder underneath is C code: no exception may pass through it.
    try {
        reader_.seek(std::uint64_t(pos()));
        return qint64(
            reader_.read(std::span(reinterpret_cast<std::uint8_t*>(data), std::size_t(maxSize))));
    } catch (const std::exception& error) {
        setErrorString(QString::fromStdString(errorText(error)));
        return -1;
    }
}

}  // namespace umbravue::fileops
