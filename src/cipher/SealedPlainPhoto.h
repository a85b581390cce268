#pragma once
// The plain photo of a sealed file taken whole: written out, read into memory, or only checked.
// Every chunk is authenticated on the way, so a photo with any byte changed is found, and
// never written out or handed on.
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoReader.h"

#include <filesystem>
#include <optional>

namespace umbravue::cipher {

// Copies the plain photo of a reader opened Ok into `out`, which is not committed. False when
// a chunk does not open: the caller then discards `out`, so no part of the photo gets a name.
// Read and write failures throw base::FileError.
bool writeSealedPlainPhoto(SealedPhotoReader& reader, base::SafeOutputFile& out);

// Every plain byte of a reader opened Ok, in memory the program wipes when it is freed: what
// a decoder may be given, since no chunk is left to fail while it decodes. nullopt when a
// chunk does not open. Read failures throw base::FileError.
std::optional<base::SecretBuffer> readSealedPlainPhoto(SealedPhotoReader& reader);

// The reader's result, Ok only when every chunk opens (Damaged otherwise). Read failures
// throw base::FileError.
ReadResult checkSealedPhoto(SealedKeyRing& ring, const std::filesystem::path& path);

}  // namespace umbravue::cipher
