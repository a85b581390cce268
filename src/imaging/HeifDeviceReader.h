#pragma once
// libheif reads a photo through a table of functions of ours: this one hands it what a
// QIODevice gives, as libheif asks for it, counted from the device's position when the reader
// was made. An encrypted photo is so deciphered piece by piece and never held whole, and the
// bytes go straight into libheif's own buffers.
#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <libheif/heif.h>

namespace umbravue::imaging {

class HeifDeviceReader {
public:
    explicit HeifDeviceReader(QIODevice& device);

    // The functions, called with this reader as their user data.
    static const heif_reader Functions;

private:
    static std::int64_t position(void* self);
    static int read(void* data, std::size_t size, void* self);
    static int seek(std::int64_t position, void* self);
    static heif_reader_grow_status waitForSize(std::int64_t size, void* self);

    QIODevice& device_;
    qint64 start_;
    qint64 length_;
};

}  // namespace umbravue::imaging
