#include "imaging/WebpCoding.h"

#include "imaging/WebpChunks.h"

namespace umbravue::imaging {
namespace {

// The extended header's first byte of flags: bit 1 marks an animation.
constexpr char AnimationFlag = 0x02;

}  // namespace

WebpCoding webpCoding(QIODevice& device)
{
    const qint64 was = device.pos();
    WebpCoding coding = WebpCoding::NotWebp;
    if (device.seek(0) && startsAsWebp(device.peek(12))) {
        // The picture's own chunk decides; the extended header, a colour profile and unknown
        // chunks may come before it, metadata after it.
        walkWebpChunks(device, 0, [&](const WebpChunk& chunk) {
            if (chunk.is("VP8L")) {
                coding = WebpCoding::Lossless;
            } else if (chunk.is("VP8 ")) {
                coding = WebpCoding::Lossy;
            } else if (chunk.is("ANIM") || chunk.is("ANMF")) {
                coding = WebpCoding::Animated;
            } else if (chunk.is("VP8X")) {
                char flags = 0;
                if (chunk.size < 1 || !device.seek(chunk.payload) || !device.getChar(&flags))
                    return false;
                if (flags & AnimationFlag) coding = WebpCoding::Animated;
            }
            return coding == WebpCoding::NotWebp;
        });
    }
    device.seek(was);
    return coding;
}

}  // namespace umbravue::imaging
