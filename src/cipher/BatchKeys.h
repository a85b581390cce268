#pragma once
// The keys a batch of the windows encrypts with, in the session's format, taken when the
// batch starts: a code entered while it runs does not reach photos already on their way.
// The sealed format's writing keys are those of the session's one salt; the first batch
// after a code is set derives them while it runs, on the batch's own thread.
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

    // encryptBatch with these keys; derives the sealed writing keys first when the ring does
    // not hold them yet.
    BatchReport encrypt(const BatchRequest& request, const base::LoopHooks& hooks,
                        const FolderSource& folder = {}) const;

private:
    std::variant<KeyTables, SealedKeyRing::PendingKeys> keys_;
};

}  // namespace umbravue::cipher
