#pragma once
// The plain photo of a sealed file taken whole: written out, or only checked. Every chunk is
// authenticated on the way, so a photo with any byte changed is found, and never written out.
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoReader.h"

#include <filesystem>

namespace umbravue::cipher {

// Copies the plain photo of a reader opened Ok into `out`, which is not committed. False when
// a chunk does not open: the caller then discards `out`, so no part of the photo gets a name.
// Read and write failures throw base::FileError.
bool writeSealedPlainPhoto(SealedPhotoReader& reader, base::SafeOutputFile& out);

// The reader's result, Ok only when every chunk opens (Damaged otherwise). Read failures
// throw base::FileError.
ReadResult checkSealedPhoto(SealedKeyRing& ring, const std::filesystem::path& path);

}  // namespace umbravue::cipher
