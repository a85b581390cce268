/*
 * Seals and opens single records with libsodium, each bound to its place. Both directions rebuild
 * the same nonce and additional data from a SealedRecordPlace, so a record opens only with the
 * key, header, file nonce, number and kind it was sealed with. No record state is kept between
 * calls, and the caller supplies both buffers.
 */
#include "cipher/SealedRecord.h"

#include "cipher/Sodium.h"

#include <algorithm>
#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

namespace {

using Nonce = std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES>;
using AdditionalData = std::array<std::uint8_t, SealedClearHeaderLength + 1>;

Nonce nonceOf(const SealedRecordPlace& place)
{
    Nonce nonce{};
    std::copy(place.fileNonce.begin(), place.fileNonce.end(), nonce.begin());
    // The number follows the file nonce in little-endian order on every machine: 258 gives 2, 1
    // and six zeros. A number used twice under one key and file nonce would repeat the nonce,
    // which breaks the cipher.
    for (std::size_t i = 0; i < 8; ++i)
        nonce[FileNonceLength + i] = static_cast<std::uint8_t>(place.number >> (8 * i));
    return nonce;
}

AdditionalData additionalDataOf(const SealedRecordPlace& place)
{
    AdditionalData data{};
    std::copy(place.header.begin(), place.header.end(), data.begin());
    // The kind fills the one byte past the header, so a chunk sealed as Chunk does not open as
    // LastChunk.
    data.back() = static_cast<std::uint8_t>(place.kind);
    return data;
}

}  // namespace

void sealRecord(std::span<const std::uint8_t, 32> key, const SealedRecordPlace& place,
                std::span<const std::uint8_t> plain, std::span<std::uint8_t> sealed)
{
    // libsodium gets no length for the output buffer, so a short one would be overrun.
    if (sealed.size() != plain.size() + SealedTagLength)
        throw std::logic_error("sealed record of the wrong length");
    ensureSodium();
    const Nonce nonce = nonceOf(place);
    const AdditionalData data = additionalDataOf(place);
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plain.data(), plain.size(),
                                               data.data(), data.size(), nullptr, nonce.data(),
                                               key.data());
}

bool openRecord(std::span<const std::uint8_t, 32> key, const SealedRecordPlace& place,
                std::span<const std::uint8_t> sealed, std::span<std::uint8_t> plain)
{
    if (sealed.size() != plain.size() + SealedTagLength)
        throw std::logic_error("plain record of the wrong length");
    ensureSodium();
    const Nonce nonce = nonceOf(place);
    const AdditionalData data = additionalDataOf(place);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), nullptr, nullptr, sealed.data(),
                                                   sealed.size(), data.data(), data.size(),
                                                   nonce.data(), key.data()) == 0)
        return true;
    sodium_memzero(plain.data(), plain.size());
    return false;
}

}  // namespace umbravue::cipher
