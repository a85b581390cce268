#pragma once
// Whether opening a file would first run the key derivation (most of a second): a window
// asks before it opens a sealed photo, derives off its thread when the answer is yes, and
// opens the photo once the keys are there.
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFormat.h"

#include <filesystem>
#include <optional>

namespace umbravue::cipher {

// The clear header of the file at `path` when it is a sealed photo whose header a writer
// makes; nullopt for anything else (missing, no regular file, too short, the older format, a
// damaged header). Throws base::FileError when an existing file cannot be read.
std::optional<SealedHeader> sealedHeaderOfFile(const std::filesystem::path& path);

// The keys to derive before the file at `path` opens at once: a sealed photo with a header
// a writer makes, whose salt and parameters the ring holds no keys for under its code.
// Nullopt for everything that opens without a derivation: a file of the older format, one
// missing or too short, a damaged header, no code set, keys at hand. Throws
// base::FileError when an existing file cannot be read.
std::optional<SealedKeyRing::PendingKeys> keysToDeriveFor(SealedKeyRing& ring,
                                                          const std::filesystem::path& path);

}  // namespace umbravue::cipher
