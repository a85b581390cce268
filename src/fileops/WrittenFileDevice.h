#pragma once
// What a SafeOutputFile holds so far, read as a Qt device: a decrypted copy is shown to
// decode as an image from the bytes on their way to disk, before the file gets its name,
// without holding the photo in memory. The device keeps no buffer of its own.
#include "base/SafeOutputFile.h"
#include "fileops/RandomAccessDevice.h"

namespace umbravue::fileops {

class WrittenFileDevice : public RandomAccessDevice {
public:
    // `file` must outlive the device.
    explicit WrittenFileDevice(base::SafeOutputFile& file) : file_(file) {}

    qint64 size() const override { return static_cast<qint64>(file_.bytesWritten()); }

protected:
    std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) override
    {
        return file_.readBack(data, size, offset);
    }

private:
    base::SafeOutputFile& file_;
};

}  // namespace umbravue::fileops
