/*
 * Turns the code's bytes into a master key with one slow, memory-hard hash, then splits that key
 * by fast keyed hashes into the key check and two subkeys. deriveMasterKey runs first, and its
 * output feeds sealedKeysFromMaster. The second step only copies the salt and parameters beside
 * the keys, so the caller must pass the same pair to both. No state is kept between calls.
 */
#include "cipher/SealedKeys.h"

#include "cipher/Sodium.h"

#include <new>
#include <sodium.h>
#include <string_view>

namespace umbravue::cipher {

namespace {

// libsodium takes bare pointers here and assumes these sizes; another SealedKeyLength would let it
// read or write past the key buffers.
static_assert(SealedKeyLength == crypto_kdf_KEYBYTES);
static_assert(SealedKeyLength == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

constexpr std::string_view KeyCheckText = "umbravue sealed key check";
// The extra place holds the literal's closing zero; libsodium reads only the eight characters.
constexpr char ContentKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "UVsealed";
// Both subkeys share one context, so the ids alone keep them apart. Changing an id or the context
// would make existing files unreadable.
constexpr std::uint64_t ContentKeyId = 1;
constexpr std::uint64_t NameKeyId = 2;
// Argon2id and BLAKE2b leave their working state, the derived key in it, in the stack below
// their caller; this much of it is cleared on the thread that ran them.
constexpr std::size_t DerivationStackBytes = 64 * 1024;

}  // namespace

void deriveMasterKey(std::span<const std::uint8_t> codeBytes, const SealedSalt& salt,
                     SealedParams params, std::span<std::uint8_t, SealedKeyLength> master)
{
    ensureSodium();
    if (crypto_pwhash(master.data(), master.size(), reinterpret_cast<const char*>(codeBytes.data()),
                      codeBytes.size(), salt.data(), params.passes,
                      std::size_t{params.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        // The stack is cleared before the throw too, since a failed run may already have worked on
        // the code.
        sodium_stackzero(DerivationStackBytes);
        throw std::bad_alloc();  // the only way it fails with parameters in range
    }
    sodium_stackzero(DerivationStackBytes);
}

std::shared_ptr<const SealedKeys>
sealedKeysFromMaster(std::span<const std::uint8_t, SealedKeyLength> master, const SealedSalt& salt,
                     SealedParams params)
{
    ensureSodium();
    auto keys = std::make_shared<SealedKeys>();
    keys->salt = salt;
    keys->params = params;
    // The master key is the hash's key and the fixed text its message, so equal masters always
    // give equal check values.
    crypto_generichash(keys->keyCheck.data(), keys->keyCheck.size(),
                       reinterpret_cast<const std::uint8_t*>(KeyCheckText.data()),
                       KeyCheckText.size(), master.data(), master.size());
    crypto_kdf_derive_from_key(keys->contentKey.bytes().data(), SealedKeyLength, ContentKeyId,
                               ContentKeyContext, master.data());
    crypto_kdf_derive_from_key(keys->nameKey.bytes().data(), SealedKeyLength, NameKeyId,
                               ContentKeyContext, master.data());
    sodium_stackzero(DerivationStackBytes);
    return keys;
}

bool keyCheckMatches(const SealedKeys& keys, const KeyCheck& stored)
{
    ensureSodium();
    return sodium_memcmp(keys.keyCheck.data(), stored.data(), stored.size()) == 0;
}

}  // namespace umbravue::cipher
