#pragma once
// The data transform of encrypted photos. It serves both directions: applied twice it
// gives back its input. The data are cut into full chunks of 12,288 bytes and one last
// piece (0 .. 12,288 bytes); each piece toggles, in five passes, one bit per byte at key
// positions that walk on from a start fixed for every file.
#include "cipher/KeyTables.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace umbravue::cipher {

inline constexpr std::size_t ShortPieceLength = 100;

// Advances the key position o before a piece. lastPieceLength is set for the last piece
// only (it brings the short-piece rule). Returns a position in 1 .. 122,880.
std::uint32_t advanceWalk(const KeyTables& keys, std::uint32_t o,
                          std::optional<std::size_t> lastPieceLength);

// Transforms one piece in place starting at key position o (fast form).
void transformPiece(const KeyTables& keys, std::uint32_t o, std::span<std::uint8_t> piece);
// The same from one place into another of the same size, so a reader can write its output
// once; `to` may also be `from` itself, but no other overlap.
void transformPiece(const KeyTables& keys, std::uint32_t o, std::span<const std::uint8_t> from,
                    std::span<std::uint8_t> to);

// Walks the pieces of a photo of a known total length, one after the other, in the order
// the file holds them. The reading and the writing side both use it.
class PieceWalk {
public:
    PieceWalk(const KeyTables& keys, std::uint64_t totalLength);

    bool done() const { return done_; }
    // Length of the next piece: 12,288 for full chunks, the rest for the last one.
    std::size_t nextLength() const;
    // Transforms the next piece in place; piece.size() must equal nextLength().
    void transformNext(std::span<std::uint8_t> piece);
    // Transforms the next pieces from `from` into `to` (which may be `from` itself) until
    // `from` is used up; the run must end where a piece ends. An empty run still takes the
    // empty last piece.
    void transformRun(std::span<const std::uint8_t> from, std::span<std::uint8_t> to);
    // Passes over the next `count` full chunks (never the last piece) without transforming
    // them, so a later part of a photo can be transformed on its own.
    void skipChunks(std::size_t count);

private:
    void transformNextUnfenced(std::span<const std::uint8_t> from, std::span<std::uint8_t> to);

    const KeyTables& keys_;
    std::uint64_t remaining_;
    std::uint32_t o_;
    bool done_ = false;
};

// Source fills the given buffer completely; sink takes the transformed bytes.
using PieceSource = std::function<void(std::span<std::uint8_t>)>;
using PieceSink = std::function<void(std::span<const std::uint8_t>)>;

// Reads `length` bytes from source and writes them transformed to sink, piece by piece
// through one chunk buffer that is cleared after each piece.
void photoCipherTransform(const KeyTables& keys, std::uint64_t length, const PieceSource& source,
                          const PieceSink& sink);

// Transforms bytes held in memory, in place.
void photoCipherTransformInPlace(const KeyTables& keys, std::span<std::uint8_t> data);

// The transform written out literally (five passes of one look-up and one toggle per byte,
// the walk as it is described): the yardstick the fast form is tested against.
void referencePhotoCipherTransform(const KeyTables& keys, std::span<std::uint8_t> data);

}  // namespace umbravue::cipher
