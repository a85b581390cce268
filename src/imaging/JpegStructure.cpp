/*
 * Tells whether a JPEG is whole by walking its markers, without decoding a pixel. One templated
 * walk serves both byte sources, memory and device, through their common size(), at() and
 * findFF(). Segments are stepped over by their stated length; after a scan header the
 * entropy-coded data is searched for the next marker, and the walk goes on from there. A byte that
 * cannot be had reads as -1, which ends the walk as incomplete.
 */
#include "imaging/JpegStructure.h"

#include "base/Wipe.h"

#include <QIODevice>

#include <cstring>

namespace umbravue::imaging {
namespace {

constexpr unsigned char StartOfImage = 0xD8, EndOfImage = 0xD9, StartOfScan = 0xDA;

// These markers have no length field, so the walk must not read one after them.
bool isStandalone(int marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;  // restarts, TEM
}

// Bytes held in memory.
class MemoryBytes {
public:
    explicit MemoryBytes(QByteArrayView bytes)
        : b_(reinterpret_cast<const unsigned char*>(bytes.data())), n_(bytes.size())
    {
    }
    qint64 size() const { return n_; }
    int at(qint64 pos) const { return pos >= 0 && pos < n_ ? b_[pos] : -1; }
    qint64 findFF(qint64 pos) const
    {
        if (pos >= n_) return -1;
        const void* ff = std::memchr(b_ + pos, 0xFF, std::size_t(n_ - pos));
        return ff ? static_cast<const unsigned char*>(ff) - b_ : -1;
    }

private:
    const unsigned char* b_;
    qint64 n_;
};

// Bytes read from a device through a window that moves forward with the walk. The window
// may hold a decrypted photo's bytes, so it is wiped when the walk is done.
class DeviceBytes {
public:
    explicit DeviceBytes(QIODevice& device) : device_(device), window_(WindowLength, '\0') {}
    ~DeviceBytes() { base::wipe(window_.data(), std::size_t(window_.size())); }
    DeviceBytes(const DeviceBytes&) = delete;
    DeviceBytes& operator=(const DeviceBytes&) = delete;

    qint64 size() const { return device_.size(); }
    int at(qint64 pos)
    {
        if (!holds(pos) && !fill(pos)) return -1;
        return static_cast<unsigned char>(window_[pos - start_]);
    }
    qint64 findFF(qint64 pos)
    {
        while (holds(pos) || fill(pos)) {
            const char* from = window_.constData() + (pos - start_);
            const void* ff = std::memchr(from, 0xFF, std::size_t(start_ + filled_ - pos));
            if (ff) return pos + (static_cast<const char*>(ff) - from);
            // No 0xFF in this window: go on at the first byte after it, which makes fill() read
            // the next piece.
            pos = start_ + filled_;
        }
        return -1;
    }

private:
    static constexpr qint64 WindowLength = 64 * 1024;

    bool holds(qint64 pos) const { return pos >= start_ && pos < start_ + filled_; }
    bool fill(qint64 pos)
    {
        // Emptied first, so that after a failed seek or read holds() is false and stale bytes are
        // not used.
        filled_ = 0;
        if (pos < 0 || !device_.seek(pos)) return false;
        start_ = pos;
        const qint64 got = device_.read(window_.data(), WindowLength);
        filled_ = got > 0 ? got : 0;
        return filled_ > 0;
    }

    QIODevice& device_;
    QByteArray window_;
    qint64 start_ = 0;
    qint64 filled_ = 0;
};

// Skips entropy-coded scan data: the next marker is an 0xFF followed by neither 0x00 (a stuffed
// byte) nor a restart marker. Returns its position (at the 0xFF), or -1 when the data ends.
template <typename Bytes> qint64 skipScanData(Bytes& b, qint64 pos)
{
    for (;;) {
        pos = b.findFF(pos);
        if (pos < 0) return -1;
        const int next = b.at(pos + 1);
        if (next < 0) return -1;
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            // FF 00 and FF D0 to FF D7 are passed whole, but of FF FF only the first byte is,
            // since the second may begin the marker: for FF FF D9 the position returned is that of
            // the second FF.
            pos += (next == 0xFF) ? 1 : 2;
            continue;
        }
        return pos;
    }
}

template <typename Bytes> bool walkToEnd(Bytes& b)
{
    const qint64 n = b.size();
    if (n < 4 || b.at(0) != 0xFF || b.at(1) != StartOfImage) return false;
    qint64 pos = 2;
    while (pos + 1 < n) {
        if (b.at(pos) != 0xFF) return false;
        while (pos + 1 < n && b.at(pos + 1) == 0xFF)  // fill bytes before a marker
            ++pos;
        const int marker = b.at(pos + 1);
        if (marker < 0) return false;
        pos += 2;
        if (marker == EndOfImage) return true;
        if (isStandalone(marker)) continue;
        if (pos + 2 > n) return false;
        // The big-endian length counts its own two bytes: 00 10 is 16, so the next marker is
        // expected 16 bytes after the start of this field. A failed read's -1 makes the length
        // negative, which the next check rejects.
        const qint64 length = (qint64(b.at(pos)) << 8) | b.at(pos + 1);
        if (length < 2 || pos + length > n) return false;
        pos += length;
        if (marker == StartOfScan) {
            pos = skipScanData(b, pos);
            if (pos < 0) return false;
        }
    }
    return false;
}

}  // namespace

bool jpegReachesItsEnd(QByteArrayView bytes)
{
    MemoryBytes b(bytes);
    return walkToEnd(b);
}

bool jpegReachesItsEnd(QIODevice& device)
{
    const qint64 start = device.pos();
    bool complete = false;
    {
        // The walk uses absolute offsets from 0, wherever the device stood before. The inner scope
        // wipes the window before the old position is restored.
        DeviceBytes b(device);
        complete = walkToEnd(b);
    }
    device.seek(start);
    return complete;
}

}  // namespace umbravue::imaging
