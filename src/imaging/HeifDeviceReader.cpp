/*
 * Answers libheif's requests for position, bytes and size from a QIODevice. The callbacks get the
 * reader back through the untyped user data pointer; position and seek shift by the start offset,
 * so libheif sees a photo that begins at 0. The device's own position is the only read cursor, so
 * nothing else may move it between libheif's calls.
 */
#include "imaging/HeifDeviceReader.h"

#include <algorithm>
#include <limits>

namespace umbravue::imaging {

const heif_reader HeifDeviceReader::Functions = {1, &HeifDeviceReader::position,
                                                 &HeifDeviceReader::read, &HeifDeviceReader::seek,
                                                 &HeifDeviceReader::waitForSize};

HeifDeviceReader::HeifDeviceReader(QIODevice& device)
    : device_(device), start_(device.pos()), length_(std::max<qint64>(device.size() - start_, 0))
{
}

std::int64_t HeifDeviceReader::position(void* self)
{
    const auto& reader = *static_cast<HeifDeviceReader*>(self);
    return reader.device_.pos() - reader.start_;
}

int HeifDeviceReader::read(void* data, std::size_t size, void* self)
{
    auto& reader = *static_cast<HeifDeviceReader*>(self);
    auto* into = static_cast<char*>(data);
    // A device may give less than asked at a time (a deciphering one gives a piece).
    while (size > 0) {
        const auto ask = qint64(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
        const qint64 got = reader.device_.read(into, ask);
        // The end of the device counts as failure too: libheif gets all the bytes it asked for or
        // an error, not a short count.
        if (got <= 0) return 1;
        into += got;
        size -= std::size_t(got);
    }
    return 0;
}

int HeifDeviceReader::seek(std::int64_t position, void* self)
{
    auto& reader = *static_cast<HeifDeviceReader*>(self);
    // Seeking to the very end is allowed: with start_ 100 and length_ 400, position 400 goes to
    // device offset 500 and 401 is refused.
    if (position < 0 || position > reader.length_) return 1;
    return reader.device_.seek(reader.start_ + position) ? 0 : 1;
}

heif_reader_grow_status HeifDeviceReader::waitForSize(std::int64_t size, void* self)
{
    // The photo is complete: it never grows while it is read.
    const auto& reader = *static_cast<HeifDeviceReader*>(self);
    return size <= reader.length_ ? heif_reader_grow_status_size_reached
                                  : heif_reader_grow_status_size_beyond_eof;
}

}  // namespace umbravue::imaging
