/*
 * Settles at construction which of two kinds of key a batch uses, then lets the kind held, not the
 * session's format, pick the encryptBatch overload.
 */
#include "cipher/BatchKeys.h"

#include "cipher/FolderWritingKeys.h"

namespace umbravue::cipher {

namespace {

std::variant<KeyTables, SealedKeyRing::PendingKeys>
keysOf(const SessionWriting& writing, const KeyTables& tables, SealedKeyRing& ring)
{
    if (writing.format == WritingFormat::Sealed)
        return ring.pendingWritingKeys(writing.sealedParams);
    // Returned by value, so the variant holds its own KeyTables object rather than a reference to
    // the caller's.
    return tables;
}

}  // namespace

BatchKeys::BatchKeys(const SessionWriting& writing, const KeyTables& tables, SealedKeyRing& ring)
    : keys_(keysOf(writing, tables, ring)), ring_(ring)
{
}

BatchReport BatchKeys::encrypt(const BatchRequest& request, const base::LoopHooks& hooks,
                               const FolderSource& folder) const
{
    if (const auto* session = std::get_if<SealedKeyRing::PendingKeys>(&keys_)) {
        // Borrows this object and a pointer into keys_, so the BatchKeys and its ring must outlive
        // the encryptBatch call.
        const SealedKeysForFolder keysFor = [this, session](const std::filesystem::path& out) {
            return folderWritingKeys(ring_, *session, out);
        };
        return encryptBatch(keysFor, request, hooks, folder);
    }
    return encryptBatch(std::get<KeyTables>(keys_), request, hooks, folder);
}

}  // namespace umbravue::cipher
