#include "cipher/PhotoCipherTransform.h"

#include "base/Wipe.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <stdexcept>
#include <vector>

namespace umbravue::cipher {

std::uint32_t advanceWalk(const KeyTables& keys, std::uint32_t o,
                          std::optional<std::size_t> lastPieceLength)
{
    std::uint32_t step = 10u * keys.key(o) + keys.key(o + 1);
    if (step == 0) step = 39;
    o += step;
    if (lastPieceLength && *lastPieceLength < ShortPieceLength)
        o += static_cast<std::uint32_t>(*lastPieceLength);
    if (o > KeyCopyLength) o -= KeyCopyLength;
    return o;
}

namespace {

// Sixteen bytes as one value; GCC and Clang map it onto the SIMD registers of the target.
typedef std::uint8_t Lanes __attribute__((vector_size(16)));

inline Lanes load(const std::uint8_t* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A chunk transformed into another place (a photo being read) is not read again soon:
// stores that bypass the cache spare the memory the read of each line before its write.
// False where the target has no such stores or the place is not aligned for them. The
// stores are ordered by one fence after a whole run of chunks (finishStreaming).
bool streamChunk(const std::uint8_t* in, const std::uint8_t* mask, std::uint8_t* out)
{
#ifdef __SSE2__
    if (reinterpret_cast<std::uintptr_t>(out) % sizeof(Lanes) != 0) return false;
    for (std::size_t i = 0; i < ChunkLength; i += sizeof(Lanes)) {
        const Lanes v = load(in + i) ^ load(mask + i);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), reinterpret_cast<__m128i>(v));
    }
    return true;
#else
    (void)in, (void)mask, (void)out;
    return false;
#endif
}

// The streamed bytes are in place before anyone else, another thread included, reads them.
void finishStreaming()
{
#ifdef __SSE2__
    _mm_sfence();
#endif
}

// The five passes of a piece use five consecutive runs of the bit table, each as long as
// the piece, so byte i is toggled by bits[i], bits[len + i], ..., bits[4 len + i]: one
// XOR of six streams, sixteen bytes at a time. The caller calls finishStreaming().
void transformPieceUnfenced(const KeyTables& keys, std::uint32_t o,
                            std::span<const std::uint8_t> from, std::span<std::uint8_t> to)
{
    const std::size_t len = from.size();
    if (to.size() != len) throw std::logic_error("a piece must keep its length");
    const std::uint8_t* in = from.data();
    std::uint8_t* out = to.data();
    if (len == ChunkLength) {
        // Full chunks are most of a photo: their five passes come folded in one table.
        const std::uint8_t* mask = keys.chunkMasks.data() + (o - 1);
        if (in != out && streamChunk(in, mask, out)) return;
        for (std::size_t i = 0; i < len; i += sizeof(Lanes)) {
            const Lanes v = load(in + i) ^ load(mask + i);
            std::memcpy(out + i, &v, sizeof v);
        }
        return;
    }
    const std::uint8_t* b0 = keys.keyBits.data() + (o - 1);
    const std::uint8_t* b1 = b0 + len;
    const std::uint8_t* b2 = b1 + len;
    const std::uint8_t* b3 = b2 + len;
    const std::uint8_t* b4 = b3 + len;
    std::size_t i = 0;
    for (; i + sizeof(Lanes) <= len; i += sizeof(Lanes)) {
        const Lanes v =
            load(in + i) ^ load(b0 + i) ^ load(b1 + i) ^ load(b2 + i) ^ load(b3 + i) ^ load(b4 + i);
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < len; ++i) out[i] = in[i] ^ b0[i] ^ b1[i] ^ b2[i] ^ b3[i] ^ b4[i];
}

}  // namespace

void transformPiece(const KeyTables& keys, std::uint32_t o, std::span<const std::uint8_t> from,
                    std::span<std::uint8_t> to)
{
    transformPieceUnfenced(keys, o, from, to);
    finishStreaming();
}

void transformPiece(const KeyTables& keys, std::uint32_t o, std::span<std::uint8_t> piece)
{
    transformPiece(keys, o, std::span<const std::uint8_t>(piece), piece);
}

PieceWalk::PieceWalk(const KeyTables& keys, std::uint64_t totalLength)
    : keys_(keys), remaining_(totalLength), o_(WalkStart)
{
}

std::size_t PieceWalk::nextLength() const
{
    return remaining_ > ChunkLength ? ChunkLength : static_cast<std::size_t>(remaining_);
}

void PieceWalk::transformNext(std::span<std::uint8_t> piece)
{
    transformNextUnfenced(piece, piece);  // in place: nothing is streamed, nothing to fence
}

void PieceWalk::transformNextUnfenced(std::span<const std::uint8_t> from,
                                      std::span<std::uint8_t> to)
{
    if (done_ || from.size() != nextLength())
        throw std::logic_error("piece does not match the walk of the photo");
    const bool last = remaining_ <= ChunkLength;
    o_ = advanceWalk(keys_, o_, last ? std::optional<std::size_t>(from.size()) : std::nullopt);
    transformPieceUnfenced(keys_, o_, from, to);
    remaining_ -= from.size();
    done_ = last;
}

void PieceWalk::transformRun(std::span<const std::uint8_t> from, std::span<std::uint8_t> to)
{
    if (to.size() != from.size()) throw std::logic_error("a run must keep its length");
    std::size_t at = 0;
    do {
        const std::size_t piece = nextLength();
        if (from.size() - at < piece) throw std::logic_error("a run must end where a piece ends");
        transformNextUnfenced(from.subspan(at, piece), to.subspan(at, piece));
        at += piece;
    } while (at < from.size());
    finishStreaming();
}

void PieceWalk::skipChunks(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (done_ || remaining_ <= ChunkLength)
            throw std::logic_error("only full chunks can be passed over");
        o_ = advanceWalk(keys_, o_, std::nullopt);
        remaining_ -= ChunkLength;
    }
}

void photoCipherTransform(const KeyTables& keys, std::uint64_t length, const PieceSource& source,
                          const PieceSink& sink)
{
    base::SecretBytes chunk(ChunkLength);
    PieceWalk walk(keys, length);
    while (!walk.done()) {
        const std::span<std::uint8_t> piece(chunk.data(), walk.nextLength());
        source(piece);
        walk.transformNext(piece);
        sink(piece);
        base::wipe(piece.data(), piece.size());
    }
}

void photoCipherTransformInPlace(const KeyTables& keys, std::span<std::uint8_t> data)
{
    PieceWalk(keys, data.size()).transformRun(data, data);
}

void referencePhotoCipherTransform(const KeyTables& keys, std::span<std::uint8_t> data)
{
    auto pieceAt = [&](std::size_t start, std::size_t len, std::size_t o) {
        std::size_t p = o;
        for (int pass = 0; pass < 5; ++pass)
            for (std::size_t i = 0; i < len; ++i)
                data[start + i] ^= static_cast<std::uint8_t>(1u << keys.key(p++));
    };
    auto advance = [&](std::size_t o, bool last, std::size_t len) {
        std::size_t step = 10 * keys.key(o) + keys.key(o + 1);
        if (step == 0) step = 39;
        o += step;
        if (last && len < 100) o += len;
        if (o > 0x1E000) o -= 0x1E000;
        return o;
    };
    std::size_t o = WalkStart;
    std::size_t start = 0;
    std::size_t remaining = data.size();
    while (remaining > 0x3000) {
        o = advance(o, false, 0x3000);
        pieceAt(start, 0x3000, o);
        start += 0x3000;
        remaining -= 0x3000;
    }
    o = advance(o, true, remaining);
    pieceAt(start, remaining, o);
}

}  // namespace umbravue::cipher
