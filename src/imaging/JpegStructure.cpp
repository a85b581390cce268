#include "imaging/JpegStructure.h"

#include <cstring>

namespace umbravue::imaging {
namespace {

constexpr unsigned char StartOfImage = 0xD8, EndOfImage = 0xD9, StartOfScan = 0xDA;

bool isStandalone(unsigned char marker)
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;  // restarts, TEM
}

// Skips entropy-coded scan data: the next marker is an 0xFF followed by neither 0x00 (a stuffed
// byte) nor a restart marker. Returns its position (at the 0xFF), or -1 when the data ends.
qsizetype skipScanData(const unsigned char* b, qsizetype n, qsizetype pos)
{
    while (pos < n) {
        const void* ff = std::memchr(b + pos, 0xFF, std::size_t(n - pos));
        if (!ff)
            return -1;
        pos = static_cast<const unsigned char*>(ff) - b;
        if (pos + 1 >= n)
            return -1;
        const unsigned char next = b[pos + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
            pos += (next == 0xFF) ? 1 : 2;
            continue;
        }
        return pos;
    }
    return -1;
}

}  // namespace

bool jpegReachesItsEnd(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != StartOfImage)
        return false;
    qsizetype pos = 2;
    while (pos + 1 < n) {
        if (b[pos] != 0xFF)
            return false;
        while (pos + 1 < n && b[pos + 1] == 0xFF)  // fill bytes before a marker
            ++pos;
        if (pos + 1 >= n)
            return false;
        const unsigned char marker = b[pos + 1];
        pos += 2;
        if (marker == EndOfImage)
            return true;
        if (isStandalone(marker))
            continue;
        if (pos + 2 > n)
            return false;
        const qsizetype length = (qsizetype(b[pos]) << 8) | b[pos + 1];
        if (length < 2 || pos + length > n)
            return false;
        pos += length;
        if (marker == StartOfScan) {
            pos = skipScanData(b, n, pos);
            if (pos < 0)
                return false;
        }
    }
    return false;
}

}  // namespace umbravue::imaging
