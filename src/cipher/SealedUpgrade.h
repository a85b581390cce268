#pragma once
// Moving a photo of the older format over to the sealed one, in place. The sealed file is
// written whole under a hidden temporary name beside the old one, read back and compared
// with the old file's plain photo, and only then renamed over it: a kill at any moment
// leaves the old file or the new one, never neither and never a part of one. A hidden file
// a kill leaves behind is removed by the next writer in that folder.
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedKeys.h"

#include <filesystem>

namespace umbravue::cipher {

enum class UpgradeResult {
    Upgraded,
    AlreadySealed,  // a sealed file that opens whole under this code
    WrongCode,      // the file was written under another code; left as it is
    Damaged,        // the file cannot be read as a photo; left as it is
    Missing,
};

// Rewrites the file at `path` as a sealed one under `keys` (the run's writing keys, which
// `ring` holds: the read-back check opens the new file through it). The file keeps its
// mode. Read and write failures throw base::FileError; the old file then stays.
UpgradeResult upgradeToSealed(const KeyTables& tables, SealedKeyRing& ring, const SealedKeys& keys,
                              const std::filesystem::path& path);

}  // namespace umbravue::cipher
