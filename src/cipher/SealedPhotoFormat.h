#pragma once
// The sealed photo file: the photo's bytes under authenticated encryption, in chunks that
// each open on their own, so a reader can start anywhere and any change to the file is
// found. It keeps the ".zelt" name; its magic tells it from the older format, whose eighth
// byte (the extension length) is never above 6. Numbers are little endian.
//
//   offset   0,  8 bytes  magic 89 55 56 53 45 41 4C 1A
//   offset   8,  1 byte   format version, 1 or 2
//   offset   9,  4 bytes  Argon2id passes (opslimit), 1 .. 10
//   offset  13,  4 bytes  Argon2id memory in KiB (memlimit / 1024), 8 .. 1,048,576
//   offset  17, 16 bytes  salt of the key derivation (one per code and folder, not per file)
//   offset  33, 16 bytes  file nonce, random for every file
//   offset  49, 16 bytes  key check: BLAKE2b-128 of "umbravue sealed key check", keyed with
//                         the derived key; a reader with another code gets another value
//   offset  65, 16 bytes  header checksum: BLAKE2b-128 of bytes 0 .. 64, so that damage to
//                         the header is told from another code
//   offset  81, 23 bytes  extension record: 7 sealed bytes (n = 0 .. 6, then the 6-byte
//                         extension field, first n bytes significant, the rest zero) and
//                         their 16-byte tag
//   offset 104            chunks: the photo's bytes cut into 64 KiB, the last one shorter
//                         (1 .. 65,536 bytes; an empty photo has one empty chunk), each
//                         sealed with its 16-byte tag after it
//
// Records are sealed with XChaCha20-Poly1305 (IETF) under the content key, a subkey of the
// derived key (crypto_kdf, id 1, context "UVsealed"). Record r has the nonce: file nonce,
// then r as 8 bytes (the extension record is 0, chunk i is i + 1). The additional data of
// every record is the clear header (bytes 0 .. 80) and one byte of the record's kind:
// 0 extension record, 1 chunk with more to follow, 2 last chunk. So a chunk opens only in
// its own file, at its own place, and only the last one can end the file: a cut, extended,
// reordered or mixed file fails to open.
//
// Version 2 hides the photo's name and size. The clear header is the same (version byte 2);
// the extension record gives way to the name record, and the chunks hold the photo padded:
//   offset  81, 280 bytes  name record: 264 sealed bytes and their 16-byte tag: the photo's
//                          length L (8 bytes), the name's length n (1 byte, 1 .. 255), the
//                          255-byte name field (the photo's file name, first n bytes
//                          significant, the rest zero)
//   offset 361             chunks as above, of the photo's L bytes followed by zeros up to
//                          its size class paddedPhotoLength(L)
// The name record is record 0 of kind 3; its additional data, like that of every record,
// holds the clear header, so it opens only in the file it was sealed for.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace umbravue::cipher {

inline constexpr std::array<std::uint8_t, 8> SealedMagic = {0x89, 'U', 'V', 'S',
                                                            'E',  'A', 'L', 0x1A};
inline constexpr std::uint8_t SealedVersion1 = 1;
inline constexpr std::uint8_t SealedVersion2 = 2;  // hidden names and sizes; what writers write
inline constexpr std::size_t SealedSaltLength = 16;
inline constexpr std::size_t FileNonceLength = 16;
inline constexpr std::size_t KeyCheckLength = 16;
inline constexpr std::size_t SealedClearHeaderLength = 81;
inline constexpr std::size_t SealedTagLength = 16;
inline constexpr std::size_t ExtensionRecordLength = 7;
inline constexpr std::size_t SealedHeaderLength =
    SealedClearHeaderLength + ExtensionRecordLength + SealedTagLength;  // 104
inline constexpr std::size_t PhotoNameFieldLength = 255;  // the most a Linux file name holds
inline constexpr std::size_t NameRecordLength = 8 + 1 + PhotoNameFieldLength;  // 264
inline constexpr std::size_t SealedHeaderLength2 =
    SealedClearHeaderLength + NameRecordLength + SealedTagLength;  // 361
inline constexpr std::size_t SealedChunkLength = std::size_t{64} << 10;
inline constexpr std::size_t SealedStoredChunkLength = SealedChunkLength + SealedTagLength;

// The cost of the key derivation, stored in every file so that it can be raised later.
struct SealedParams {
    std::uint32_t passes = 0;
    std::uint32_t memoryKiB = 0;
    auto operator<=>(const SealedParams&) const = default;
};
// 128 MiB and 3 passes: 0.54 s of processor time on the two-core development machine. A
// session pays it once for what it writes, and once per salt for what it reads.
inline constexpr SealedParams DefaultSealedParams{3, 128u << 10};
// A reader refuses anything beyond (the file is damaged) rather than trying it.
inline constexpr SealedParams SealedParamsCap{10, 1u << 20};
bool isAcceptedSealedParams(SealedParams params);

using SealedSalt = std::array<std::uint8_t, SealedSaltLength>;
using FileNonce = std::array<std::uint8_t, FileNonceLength>;
using KeyCheck = std::array<std::uint8_t, KeyCheckLength>;
using ClearHeader = std::array<std::uint8_t, SealedClearHeaderLength>;

struct SealedHeader {
    std::uint8_t version = SealedVersion2;
    SealedParams params;
    SealedSalt salt{};
    FileNonce fileNonce{};
    KeyCheck keyCheck{};
};

// The clear header with magic, version and checksum.
ClearHeader encodeSealedHeader(const SealedHeader& header);
// Nullopt for a header no writer makes: another magic or version (1 and 2 are read), a checksum that does not
// match, derivation parameters outside the accepted range.
std::optional<SealedHeader>
decodeSealedHeader(std::span<const std::uint8_t, SealedClearHeaderLength> bytes);

// How the bytes after the header are cut into chunks.
struct SealedChunks {
    std::uint64_t count = 0;     // at least 1
    std::size_t lastLength = 0;  // plain bytes of the last chunk
    std::uint64_t photoLength() const { return (count - 1) * SealedChunkLength + lastLength; }
    // The plain bytes of `n` chunks from chunk `first` on, one after another.
    std::size_t plainLengthOf(std::uint64_t first, std::size_t n) const
    {
        return (n - 1) * SealedChunkLength + (first + n == count ? lastLength : SealedChunkLength);
    }
};
SealedChunks sealedChunksOf(std::uint64_t photoLength);
// Where the chunks of a file of this version start: SealedHeaderLength or SealedHeaderLength2.
std::size_t sealedBodyOffset(std::uint8_t version);
// Nullopt when no photo gives a file of that length and version. In version 2 the chunks'
// length is that of the padded photo.
std::optional<SealedChunks> sealedChunksOfFile(std::uint64_t fileLength,
                                               std::uint8_t version = SealedVersion1);
// The length of a version 2 photo's chunks: L rounded up to its size class (Padmé: the
// lowest bits of L are rounded up, as many as leave the binary exponent of L's exponent),
// at most 11.7 % above L (the most at L = 129), under 6.25 % from 256 bytes on, under 3.2 %
// from 64 KiB on; the file length then tells only O(log log L) bits of L.
std::uint64_t paddedPhotoLength(std::uint64_t photoLength);
// The file length of a photo of L bytes in that version.
std::uint64_t sealedFileLength(std::uint64_t photoLength, std::uint8_t version);

}  // namespace umbravue::cipher
