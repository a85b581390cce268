#pragma once
// The chunks of a WebP file. Its RIFF container ("RIFF", the file's size, "WEBP") holds a
// list of chunks, each a four-letter tag, the size of its payload and the payload, padded to
// an even size.
#include <QByteArrayView>
#include <QIODevice>

#include <array>
#include <cstdint>
#include <functional>

namespace umbravue::imaging {

struct WebpChunk {
    std::array<char, 4> tag{};  // "VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "EXIF" ...
    std::uint32_t size = 0;     // of the payload, without the padding
    qint64 payload = 0;         // where the payload starts on the device

    bool is(QByteArrayView fourLetters) const
    {
        return QByteArrayView(tag.data(), qsizetype(tag.size())) == fourLetters;
    }
};

// Whether the bytes begin as a WebP file's container does.
bool startsAsWebp(QByteArrayView head);

// Hands visit each chunk of the WebP file that starts at `start` on the random-access
// device, in file order, until visit returns false or no whole chunk header is left. Where
// the device stands afterwards is visit's business.
void walkWebpChunks(QIODevice& device, qint64 start,
                    const std::function<bool(const WebpChunk&)>& visit);

}  // namespace umbravue::imaging
