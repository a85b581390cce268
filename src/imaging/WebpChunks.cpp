/*
 * A WebP container is recognised by its first 12 bytes, then walked from chunk header to chunk
 * header. Payloads are stepped over unread, so a visitor that wants one reads it from the device
 * itself.
 */
#include "imaging/WebpChunks.h"

namespace umbravue::imaging {
namespace {

// The file's chunks begin after "RIFF", the file's size and "WEBP".
constexpr qint64 FirstChunk = 12;
constexpr qint64 ChunkHeaderBytes = 8;

std::uint32_t littleEndian32(const char* bytes)
{
    const auto b = [&](int i) { return std::uint32_t(std::uint8_t(bytes[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

}  // namespace

bool startsAsWebp(QByteArrayView head)
{
    return head.size() >= FirstChunk && head.first(4) == QByteArrayView("RIFF") &&
           head.sliced(8, 4) == QByteArrayView("WEBP");
}

void walkWebpChunks(QIODevice& device, qint64 start,
                    const std::function<bool(const WebpChunk&)>& visit)
{
    char header[ChunkHeaderBytes];
    const qint64 end = device.size();
    // Seeking on every round lets visit move the device freely.
    for (qint64 at = start + FirstChunk;
         at + ChunkHeaderBytes <= end && device.seek(at) &&
         device.read(header, ChunkHeaderBytes) == ChunkHeaderBytes;) {
        WebpChunk chunk;
        std::copy_n(header, chunk.tag.size(), chunk.tag.begin());
        chunk.size = littleEndian32(header + 4);
        chunk.payload = at + ChunkHeaderBytes;
        if (!visit(chunk)) return;
        // An odd payload has one padding byte: size 5 at offset 20 leads to 26.
        at = chunk.payload + qint64(chunk.size) + (chunk.size & 1);
    }
}

}  // namespace umbravue::imaging
