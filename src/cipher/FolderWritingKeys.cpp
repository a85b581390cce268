/*
 * Picks the keys for writing into a folder by looking at the sealed files already there, so that a
 * salt and cost in use can be kept. The headers are grouped by salt and cost and ranked; the
 * groups are then tried against the ring, and the session's own keys are the fallback. A group's
 * keys are returned only after they match a key check from one of its files.
 */
#include "cipher/FolderWritingKeys.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "cipher/SealedKeyNeed.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace umbravue::cipher {

namespace fs = std::filesystem;

namespace {

// The sealed files of one salt and cost in the folder.
struct SaltGroup {
    SealedSalt salt{};
    SealedParams params;
    std::vector<KeyCheck> keyChecks;  // one per file: a forged file may carry another
    fs::file_time_type newest = fs::file_time_type::min();
};

std::optional<SealedHeader> sealedHeaderOf(const fs::path& path)
{
    try {
        return sealedHeaderOfFile(path);
    } catch (const base::FileError&) {
        return std::nullopt;  // a file the writer cannot read tells nothing of the folder
    }
}

// Most common first, then the one with the newest file.
std::vector<SaltGroup> saltGroupsIn(const fs::path& folder)
{
    std::map<std::pair<SealedSalt, SealedParams>, SaltGroup> groups;
    std::error_code error;
    // A folder that cannot be listed, or fails partway, ends the loop without throwing; the groups
    // found so far still count.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (base::asciiLower(entry->path().extension().native()) != base::EncryptedExtension)
            continue;
        const std::optional<SealedHeader> header = sealedHeaderOf(entry->path());
        if (!header) continue;
        SaltGroup& group = groups[{header->salt, header->params}];
        group.salt = header->salt;
        group.params = header->params;
        group.keyChecks.push_back(header->keyCheck);
        std::error_code timeError;
        // On failure last_write_time gives the minimum time, which leaves newest as it was.
        group.newest = std::max(group.newest, entry->last_write_time(timeError));
    }
    std::vector<SaltGroup> ordered;
    for (auto& [key, group] : groups) ordered.push_back(std::move(group));
    // Full ties keep the map's order by salt and cost, so the result does not hang on the listing
    // order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const SaltGroup& a, const SaltGroup& b) {
        if (a.keyChecks.size() != b.keyChecks.size())
            return a.keyChecks.size() > b.keyChecks.size();
        return a.newest > b.newest;
    });
    return ordered;
}

bool isOfTheCode(const SealedKeys& keys, const SaltGroup& group)
{
    return std::any_of(group.keyChecks.begin(), group.keyChecks.end(),
                       [&](const KeyCheck& check) { return keyCheckMatches(keys, check); });
}

}  // namespace

std::shared_ptr<const SealedKeys> folderWritingKeys(SealedKeyRing& ring,
                                                    const SealedKeyRing::PendingKeys& session,
                                                    const fs::path& folder)
{
    const std::vector<SaltGroup> groups = saltGroupsIn(folder);
    const SaltGroup* toDerive = nullptr;
    // Held keys win over rank: with 5 files in a group not held and 2 in a held one that matches,
    // the 2-file group's keys are returned and nothing is derived.
    for (const SaltGroup& group : groups) {
        const auto held = ring.heldKeysFor(group.salt, group.params, session);
        if (held && isOfTheCode(*held, group)) return held;
        // Only the best-ranked group not held is remembered, which limits a call to one derivation
        // however many salts the folder has.
        if (!held && !toDerive) toDerive = &group;
    }
    if (toDerive) {
        const auto derived = ring.pendingKeysFor(toDerive->salt, toDerive->params, session).keys();
        if (isOfTheCode(*derived, *toDerive)) return derived;
    }
    return session.keys();
}

}  // namespace umbravue::cipher
