/*
 * Converts between header fields and their 81 stored bytes, and does the length arithmetic that
 * places chunks in a file. Writing pads the photo length, cuts it into chunks and encodes a
 * header; reading decodes the header first, since its version decides where the chunks begin and
 * how the file length is split. Nothing here reads a file or holds a key, so a header can be
 * judged before any derivation.
 */
#include "cipher/SealedPhotoFormat.h"

#include "cipher/Sodium.h"

#include <algorithm>
#include <bit>
#include <sodium.h>

namespace umbravue::cipher {

namespace {

// The format's header states these lengths as plain numbers; the build stops here if they part
// from libsodium's.
static_assert(SealedSaltLength == crypto_pwhash_SALTBYTES);
static_assert(SealedTagLength == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(FileNonceLength + 8 == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(KeyCheckLength >= crypto_generichash_BYTES_MIN);

// Each field starts where the one before it ends. The numbers fall on odd offsets, so they are
// moved a byte at a time and not through a wider pointer.
constexpr std::size_t VersionOffset = 8;
constexpr std::size_t PassesOffset = 9;
constexpr std::size_t MemoryOffset = 13;
constexpr std::size_t SaltOffset = 17;
constexpr std::size_t NonceOffset = SaltOffset + SealedSaltLength;
constexpr std::size_t KeyCheckOffset = NonceOffset + FileNonceLength;
constexpr std::size_t ChecksumOffset = KeyCheckOffset + KeyCheckLength;
constexpr std::size_t ChecksumLength = 16;
static_assert(ChecksumOffset + ChecksumLength == SealedClearHeaderLength);

// Lowest byte first on any machine: 131,072 (0x00020000) is stored as 00 00 02 00.
void putU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// Hashes just the first ChecksumOffset bytes, whatever the span's length, so the stored checksum
// never enters its own sum. The span must hold at least that many. No key is used, so damage shows
// before a key is derived.
std::array<std::uint8_t, ChecksumLength> checksumOf(std::span<const std::uint8_t> bytes)
{
    ensureSodium();
    std::array<std::uint8_t, ChecksumLength> sum{};
    crypto_generichash(sum.data(), sum.size(), bytes.data(), ChecksumOffset, nullptr, 0);
    return sum;
}

}  // namespace

// The lower bounds are libsodium's own, below which crypto_pwhash refuses to run. The product is
// taken in 64 bits because 4,194,304 KiB would wrap to 0 in 32.
bool isAcceptedSealedParams(SealedParams params)
{
    return params.passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
           params.passes <= SealedParamsCap.passes &&
           std::uint64_t{params.memoryKiB} * 1024 >= crypto_pwhash_argon2id_MEMLIMIT_MIN &&
           params.memoryKiB <= SealedParamsCap.memoryKiB;
}

ClearHeader encodeSealedHeader(const SealedHeader& header)
{
    ClearHeader bytes{};
    std::copy(SealedMagic.begin(), SealedMagic.end(), bytes.begin());
    bytes[VersionOffset] = header.version;
    putU32(&bytes[PassesOffset], header.params.passes);
    putU32(&bytes[MemoryOffset], header.params.memoryKiB);
    std::copy(header.salt.begin(), header.salt.end(), bytes.begin() + SaltOffset);
    std::copy(header.fileNonce.begin(), header.fileNonce.end(), bytes.begin() + NonceOffset);
    std::copy(header.keyCheck.begin(), header.keyCheck.end(), bytes.begin() + KeyCheckOffset);
    // Must follow every other field, as the sum covers them all. The parameters are not checked
    // here: a header outside the accepted range is encoded but will not decode.
    const auto sum = checksumOf(bytes);
    std::copy(sum.begin(), sum.end(), bytes.begin() + ChecksumOffset);
    return bytes;
}

std::optional<SealedHeader>
decodeSealedHeader(std::span<const std::uint8_t, SealedClearHeaderLength> bytes)
{
    if (!std::equal(SealedMagic.begin(), SealedMagic.end(), bytes.begin()) ||
        (bytes[VersionOffset] != SealedVersion1 && bytes[VersionOffset] != SealedVersion2))
        return std::nullopt;
    const auto sum = checksumOf(bytes);
    if (!std::equal(sum.begin(), sum.end(), bytes.begin() + ChecksumOffset)) return std::nullopt;
    SealedHeader header;
    header.version = bytes[VersionOffset];
    header.params = {getU32(&bytes[PassesOffset]), getU32(&bytes[MemoryOffset])};
    // A matching checksum says nothing about the range, so the cost is bounded here, before a
    // caller can spend time or memory on it.
    if (!isAcceptedSealedParams(header.params)) return std::nullopt;
    std::copy_n(bytes.begin() + SaltOffset, SealedSaltLength, header.salt.begin());
    std::copy_n(bytes.begin() + NonceOffset, FileNonceLength, header.fileNonce.begin());
    std::copy_n(bytes.begin() + KeyCheckOffset, KeyCheckLength, header.keyCheck.begin());
    return header;
}

// Rounds the count up and gives the last chunk what remains: 65,536 bytes make {1, 65,536} and
// 65,537 make {2, 1}. Zero is handled apart because the formula would give no chunk at all.
SealedChunks sealedChunksOf(std::uint64_t photoLength)
{
    if (photoLength == 0) return {1, 0};
    const std::uint64_t count = (photoLength + SealedChunkLength - 1) / SealedChunkLength;
    return {count, static_cast<std::size_t>(photoLength - (count - 1) * SealedChunkLength)};
}

std::size_t sealedBodyOffset(std::uint8_t version)
{
    return version == SealedVersion1 ? SealedHeaderLength : SealedHeaderLength2;
}

// The inverse of the writer's arithmetic. A version 1 file of 65,673 bytes has a body of 65,569:
// one full stored chunk of 65,552 and a rest of 17, hence {2, 1}.
std::optional<SealedChunks> sealedChunksOfFile(std::uint64_t fileLength, std::uint8_t version)
{
    const std::size_t head = sealedBodyOffset(version);
    // Keeps the subtraction below from wrapping and the body from being empty, so a rest of 0
    // means at least one full chunk.
    if (fileLength < head + SealedTagLength) return std::nullopt;
    const std::uint64_t body = fileLength - head;
    const std::uint64_t full = body / SealedStoredChunkLength;
    const std::uint64_t rest = body % SealedStoredChunkLength;
    if (rest == 0) return SealedChunks{full, SealedChunkLength};
    // A short last chunk holds at least its tag; only an empty photo has an empty chunk.
    if (rest < SealedTagLength || (rest == SealedTagLength && full > 0)) return std::nullopt;
    return SealedChunks{full + 1, static_cast<std::size_t>(rest - SealedTagLength)};
}

// For 129 the exponent is 7, which takes 3 bits, so 4 low bits are rounded: the mask is 15 and the
// result 144. Lengths below 8 come back unchanged.
std::uint64_t paddedPhotoLength(std::uint64_t photoLength)
{
    if (photoLength < 2) return photoLength;
    const int exponent = std::bit_width(photoLength) - 1;         // floor(log2 L)
    const int exponentBits = std::bit_width(unsigned(exponent));  // floor(log2 E) + 1
    const int roundedBits = exponent - exponentBits;
    if (roundedBits <= 0) return photoLength;
    const std::uint64_t mask = (std::uint64_t{1} << roundedBits) - 1;
    // A length already on a boundary stays as it is, so padding a padded length changes nothing.
    return (photoLength + mask) & ~mask;
}

// Tags are counted on the padded length, since padding can add chunks. For 129 bytes in version 2:
// 361 + 144 + 16 = 521.
std::uint64_t sealedFileLength(std::uint64_t photoLength, std::uint8_t version)
{
    const std::uint64_t stored =
        version == SealedVersion1 ? photoLength : paddedPhotoLength(photoLength);
    return sealedBodyOffset(version) + stored + sealedChunksOf(stored).count * SealedTagLength;
}

}  // namespace umbravue::cipher
