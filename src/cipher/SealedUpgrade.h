#pragma once
// Moving a photo of the older format or of the sealed format's version 1 over to version 2,
// under its hidden name. The new file is written whole under a hidden temporary name beside
// the old one, read back and compared with the old file's plain photo, renamed over the old
// file, and then renamed to its hidden name (never over another file): a kill at any moment
// leaves the old file or the new one (under the old name or the hidden one), never neither,
// never both and never a part of one. A hidden file a kill leaves behind is removed by the
// next writer in that folder; a version 2 file a kill left under its old name gets its hidden
// name from the next run.
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedKeys.h"

#include <filesystem>
#include <functional>

namespace umbravue::cipher {

enum class UpgradeResult {
    Upgraded,       // now version 2 under its hidden name (or renamed to it)
    AlreadySealed,  // a version 2 file under its hidden name that opens whole under this code
    TargetExists,   // another file has the hidden name; left as it is
    NameTooLong,    // the photo name would be longer than a version 2 file records
    WrongCode,      // the file was written under another code; left as it is
    Damaged,        // the file cannot be read as a photo; left as it is
    Missing,
};

struct Upgrade {
    UpgradeResult result = UpgradeResult::Missing;
    std::filesystem::path path;  // where the photo is now: the hidden name once Upgraded
};

// The moments of an upgrade a test may end the process at.
enum class UpgradeStep {
    CopyWritten,  // the new file whole under its temporary name, checked
    InOldPlace,   // the new file under the old name
    Renamed,      // the new file under its hidden name
};

// Rewrites the file at `path` as a version 2 one under `keys` (the folder's writing keys,
// which `ring` holds: the read-back check opens the new file through it), its photo name the
// old file's shown name (shownNameFromFileName). The file keeps its mode. A link stays a
// link: the file it points to is rewritten and keeps its name, which the link holds. A
// version 2 file whose name is not its hidden one is renamed (under its own keys). Read and
// write failures throw base::FileError; the old file then stays.
Upgrade upgradeToSealed(const KeyTables& tables, SealedKeyRing& ring, const SealedKeys& keys,
                        const std::filesystem::path& path,
                        const std::function<void(UpgradeStep)>& reached = {});

}  // namespace umbravue::cipher
