#pragma once
// A read-only Qt device over something read at an offset: a decoder reads where it needs to,
// and the bytes come straight from their source. Opened unbuffered, so Qt keeps no copy of
// them (they may be a decrypted photo). The decoders underneath are C code, so no exception
// passes through a read: a failed read returns -1 with the reason as the device's error.
#include <QIODevice>

#include <cstddef>
#include <cstdint>

namespace umbravue::fileops {

class RandomAccessDevice : public QIODevice {
public:
    bool isSequential() const override { return false; }

protected:
    RandomAccessDevice();  // opened for reading at position 0

    // Up to size bytes from offset on; fewer only at the end. May throw.
    virtual std::size_t readAt(char* data, std::size_t size, std::uint64_t offset) = 0;

    qint64 readData(char* data, qint64 maxSize) final;
    qint64 writeData(const char*, qint64) final { return -1; }
};

}  // namespace umbravue::fileops
