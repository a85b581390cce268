#pragma once
// The keys of one (salt, parameters) pair of the sealed format. Argon2id turns the code's
// canonical bytes into a master key; the master key gives the key check stored in every
// file header and, apart from it, the content key that seals the records. The check value
// thus tells another code at once and reveals nothing of the content key. A third key, the
// name key, gives version 2 files their names on disk (SealedPhotoName.h).
#include "cipher/LockedKey.h"
#include "cipher/SealedPhotoFormat.h"

#include <cstdint>
#include <memory>
#include <span>

namespace umbravue::cipher {

inline constexpr std::size_t SealedKeyLength = 32;

struct SealedKeys {
    SealedSalt salt{};
    SealedParams params;
    KeyCheck keyCheck{};
    LockedKey<SealedKeyLength> contentKey;
    LockedKey<SealedKeyLength> nameKey;
};

// Argon2id (crypto_pwhash, ALG_ARGON2ID13) of the code bytes. Throws std::bad_alloc when
// the memory the parameters ask for cannot be had.
void deriveMasterKey(std::span<const std::uint8_t> codeBytes, const SealedSalt& salt,
                     SealedParams params, std::span<std::uint8_t, SealedKeyLength> master);

std::shared_ptr<const SealedKeys>
sealedKeysFromMaster(std::span<const std::uint8_t, SealedKeyLength> master, const SealedSalt& salt,
                     SealedParams params);

// Compared in constant time.
bool keyCheckMatches(const SealedKeys& keys, const KeyCheck& stored);

}  // namespace umbravue::cipher
