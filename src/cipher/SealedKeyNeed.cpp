/*
 * Reads only a file's clear header and looks its salt and cost up in the ring, so a caller learns
 * of a due derivation without running it.
 */
#include "cipher/SealedKeyNeed.h"

#include "base/InputFile.h"
#include "cipher/PhotoFormat.h"

namespace umbravue::cipher {

std::optional<SealedHeader> sealedHeaderOfFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    base::InputFile file(path);
    ClearHeader head{};
    if (!file.isRegular() || file.readAt(head.data(), head.size(), 0) != head.size() ||
        photoFormatOf(head) != PhotoFormat::Sealed)
        return std::nullopt;
    return decodeSealedHeader(head);
}

std::optional<SealedKeyRing::PendingKeys> keysToDeriveFor(SealedKeyRing& ring,
                                                          const std::filesystem::path& path)
{
    if (!ring.hasCode()) return std::nullopt;
    const std::optional<SealedHeader> header = sealedHeaderOfFile(path);
    // Keys still being derived elsewhere count as not held; the pending keys then share that slot,
    // so keys() waits for the running derivation instead of repeating it.
    if (!header || ring.holdsKeysFor(header->salt, header->params)) return std::nullopt;
    return ring.pendingKeysFor(header->salt, header->params);
}

}  // namespace umbravue::cipher
