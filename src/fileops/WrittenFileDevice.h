#pragma once
// What a SafeOutputFile holds so far, read as a Qt device: a decrypted copy is shown to
// decode as an image from the bytes on their way to disk, before the file gets its name,
// without holding the photo in memory. The device keeps no buffer of its own.
#include "base/SafeOutputFile.h"

#include <QIODevice>

namespace umbravue::fileops {

class WrittenFileDevice : public QIODevice {
public:
    // Opened for reading at position 0; `file` must outlive the device.
    explicit WrittenFileDevice(base::SafeOutputFile& file);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    base::SafeOutputFile& file_;
};

}  // namespace umbravue::fileops
