/*
 * Fixes a batch's keys at construction and lets the held variant alternative choose the
 * encryptBatch overload, so encrypt never looks at the session's format again.
 */
#include "cipher/BatchKeys.h"

namespace umbravue::cipher {

namespace {

std::variant<KeyTables, SealedKeyRing::PendingKeys>
keysOf(const SessionWriting& writing, const KeyTables& tables, SealedKeyRing& ring)
{
    if (writing.format == WritingFormat::Sealed)
        return ring.pendingWritingKeys(writing.sealedParams);
    // Returned by value, so the variant owns a copy that later changes to the session's tables do
    // not touch.
    return tables;
}

}  // namespace

BatchKeys::BatchKeys(const SessionWriting& writing, const KeyTables& tables, SealedKeyRing& ring)
    : keys_(keysOf(writing, tables, ring))
{
}

BatchReport BatchKeys::encrypt(const BatchRequest& request, const base::LoopHooks& hooks,
                               const FolderSource& folder) const
{
    if (const auto* pending = std::get_if<SealedKeyRing::PendingKeys>(&keys_))
        return encryptBatch(*pending->keys(), request, hooks, folder);
    return encryptBatch(std::get<KeyTables>(keys_), request, hooks, folder);
}

}  // namespace umbravue::cipher
