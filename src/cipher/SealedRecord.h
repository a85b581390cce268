#pragma once
// One record of a sealed photo file (the extension or name record, or a chunk) sealed and opened
// with XChaCha20-Poly1305: its nonce from the file nonce and its number, its additional
// data from the clear header and its kind (see SealedPhotoFormat.h).
#include "cipher/SealedPhotoFormat.h"

#include <cstdint>
#include <span>

namespace umbravue::cipher {

enum class SealedRecordKind : std::uint8_t {
    Extension = 0,
    Chunk = 1,      // more chunks follow
    LastChunk = 2,  // the file ends with it
    Name = 3,       // version 2: the photo's name and length
};

struct SealedRecordPlace {
    const ClearHeader& header;
    const FileNonce& fileNonce;
    SealedRecordKind kind;
    std::uint64_t number;  // 0 for the extension or name record, i + 1 for chunk i
};

// Writes plain.size() + SealedTagLength bytes into sealed.
void sealRecord(std::span<const std::uint8_t, 32> key, const SealedRecordPlace& place,
                std::span<const std::uint8_t> plain, std::span<std::uint8_t> sealed);
// Writes sealed.size() - SealedTagLength bytes into plain; false, and plain wiped, when the
// record does not open in that place under that key.
bool openRecord(std::span<const std::uint8_t, 32> key, const SealedRecordPlace& place,
                std::span<const std::uint8_t> sealed, std::span<std::uint8_t> plain);

}  // namespace umbravue::cipher
