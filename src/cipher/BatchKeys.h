#pragma once
// The keys a batch of the windows encrypts with, in the session's format, taken when the
// batch starts: a code entered while it runs does not reach photos already on their way.
// The sealed format writes under the salt of the sealed files of the code already in the
// target folder, else under the session's one salt; the batch chooses, and derives what it
// needs, while it runs, on the batch's own thread.
#include "cipher/BatchEncryption.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SessionWriting.h"

#include <variant>

namespace umbravue::cipher {

class BatchKeys {
public:
    // Throws std::logic_error for the sealed format when the ring holds no code.
    BatchKeys(const SessionWriting& writing, const KeyTables& tables, SealedKeyRing& ring);

    // encryptBatch with these keys; for the sealed format, with the keys folderWritingKeys()
    // chooses for the output folder.
    BatchReport encrypt(const BatchRequest& request, const base::LoopHooks& hooks,
                        const FolderSource& folder = {}) const;

private:
    std::variant<KeyTables, SealedKeyRing::PendingKeys> keys_;
    SealedKeyRing& ring_;
};

}  // namespace umbravue::cipher
