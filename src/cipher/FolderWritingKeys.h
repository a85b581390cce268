#pragma once
// The keys sealed files are written with in a given folder. A folder that already holds
// sealed files of the code keeps their salt and cost, so that a folder filled over many
// sessions (or companion runs) costs one derivation to read, not one per session that wrote
// into it. A folder without such files gets the session's own salt.
#include "cipher/SealedKeyRing.h"

#include <filesystem>
#include <memory>

namespace umbravue::cipher {

// The keys to seal files into `folder` with, under the code `session` (the session's
// writing keys) was asked under. The clear headers of the sealed files in the folder give
// the candidates, one per salt and cost:
// - one whose keys the ring already holds and whose key check matches, the most common
//   first: no derivation;
// - else the most common of the others (the newest file breaks a tie), derived once and
//   kept by the ring; its key check tells whether it is the code's;
// - else the session's writing keys.
// So the choice derives at most once beyond what writing costs anyway. A folder that is
// missing or cannot be listed, and files that cannot be read, count as holding nothing.
std::shared_ptr<const SealedKeys> folderWritingKeys(SealedKeyRing& ring,
                                                    const SealedKeyRing::PendingKeys& session,
                                                    const std::filesystem::path& folder);

}  // namespace umbravue::cipher
