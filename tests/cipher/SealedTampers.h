#pragma once
// The changes an attacker can make to a sealed photo file: flipped bits in every field and
// every kind of record, cuts, appended bytes, chunks swapped, repeated or taken from another
// file sealed with the same key. The cipher's tests read each change through the reader; the
// window tests take the same changes through every path that shows or writes a photo.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace umbravue::testing {

using SealedFileBytes = std::vector<std::uint8_t>;

inline constexpr std::size_t SealedChunkBytes = 65536;
inline constexpr std::size_t SealedStoredChunk = SealedChunkBytes + 16;  // a chunk and its tag
inline constexpr std::size_t SealedHead = 104;   // version 1: clear header, extension record
inline constexpr std::size_t SealedHead2 = 361;  // version 2: clear header, name record

struct SealedTamper {
    const char* what;
    // Changes `file`; `other` is another file sealed with the same key, of the same length.
    std::function<void(SealedFileBytes& file, const SealedFileBytes& other)> change;
    // -1: Damaged at opening; otherwise the first chunk whose read fails.
    int failingChunk;
};

// The changes to a sealed file of `fileSize` bytes in `version`, which holds at least three
// full chunks and a last one of more than a tag's length. In version 2 they take in the name
// record and the padding (whose file has padding in its last chunk).
std::vector<SealedTamper> sealedTampers(std::size_t fileSize, int version = 1);

}  // namespace umbravue::testing
