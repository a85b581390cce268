/*
 * Works out the name and size a window shows for an encrypted photo, and keeps the answers in a
 * locked map keyed by path. An entry also holds the file's size, inode and change time, so
 * shownPhotoOf can compare them with a fresh stat and read the file again when they differ. A
 * caller takes era() before it reads and hands it to remember(), which refuses the result if
 * clear() ran in between. Ordering a list uses only what the map holds by then, so
 * learnShownPhotos has to run first for sealed names to count.
 */
#include "fileops/ShownPhotoNames.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/Wipe.h"
#include "browse/PhotoFolderScan.h"
#include "cipher/SealedPhotoName.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>

namespace umbravue::fileops {

namespace {

// What a file shows when nothing inside it names the photo: its own name and size, and
// which file it is.
ShownPhoto ownNameAndSize(const std::filesystem::path& path)
{
    struct stat info {};
    // A failed stat may leave the struct unset, so it is zeroed: a missing file gets size 0, id 0
    // and change time 0.
    if (::stat(path.c_str(), &info) != 0) info = {};
    const auto stored = static_cast<std::uint64_t>(info.st_size);
    // The change time is joined into one count of nanoseconds: 2 s and 5 ns give 2000000005.
    return {.name = path.filename().native(),
            .size = stored,
            .nameSealed = false,
            .fileSize = stored,
            .fileId = static_cast<std::uint64_t>(info.st_ino),
            .fileChanged =
                std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// The same file as when `known` was read, unchanged since.
bool isSameFile(const ShownPhoto& known, const ShownPhoto& now)
{
    // Two files padded to one size differ in inode, and a rewrite in place keeps the inode but
    // moves the change time, so all three must match.
    return now.fileSize == known.fileSize && now.fileId == known.fileId &&
           now.fileChanged == known.fileChanged;
}

void wipeName(std::string& name) noexcept
{
    // Wiping comes first: clear() only sets the length to 0, after which size() would cover none
    // of the old characters.
    base::wipe(name.data(), name.size());
    name.clear();
}

}  // namespace

ShownPhoto readShownPhoto(const PhotoKeys& keys, const std::filesystem::path& path)
{
    // The stat comes before the read. If the file changes in between, the entry carries the older
    // stamp and the next comparison fails, so the file is read again.
    ShownPhoto own = ownNameAndSize(path);
    cipher::PhotoNameAndLength found = cipher::photoNameAndLength(keys.tables, keys.ring, path);
    // A file of the older versions is named after its photo and shown as the file it is; so
    // is one that does not open under the code.
    if (found.result != cipher::ReadResult::Ok || !found.nameSealed) {
        wipeName(found.name);
        return own;
    }
    return {.name = std::move(found.name),
            .size = found.length,
            .nameSealed = true,
            .fileSize = own.fileSize,
            .fileId = own.fileId,
            .fileChanged = own.fileChanged};
}

void rememberOpenedPhoto(ShownPhotoNames& names, const std::filesystem::path& path,
                         const EncryptedPhotoSource& source)
{
    // An empty name counts as not sealed; an entry already kept for this path then stays as it is.
    if (source.result() != cipher::ReadResult::Ok || source.photoName().empty()) return;
    const ShownPhoto own = ownNameAndSize(path);
    names.remember(path.native(),
                   {.name = source.photoName(),
                    .size = source.size(),
                    .nameSealed = true,
                    .fileSize = own.fileSize,
                    .fileId = own.fileId,
                    .fileChanged = own.fileChanged},
                   names.era());
}

ShownPhoto shownPhotoOf(const PhotoKeys& keys, ShownPhotoNames& names,
                        const std::filesystem::path& path)
{
    // Taken before the slow read, so that a clear() during it makes remember() below drop the
    // name.
    const ShownPhotoNames::Era era = names.era();
    if (std::optional<ShownPhoto> known = names.known(path.native())) {
        const ShownPhoto now = ownNameAndSize(path);
        // Id 0 is what a failed stat gives, so a file that is gone is never answered from the map.
        if (now.fileId != 0 && isSameFile(*known, now)) return *known;
        wipeName(known->name);
    }
    ShownPhoto shown = readShownPhoto(keys, path);
    names.remember(path.native(), shown, era);
    return shown;
}

ShownPhotoNames::Era ShownPhotoNames::era() const
{
    const std::lock_guard lock(mutex_);
    return era_;
}

std::optional<ShownPhoto> ShownPhotoNames::known(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(path);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> ShownPhotoNames::unknownAmong(const browse::PhotoList& list) const
{
    std::vector<std::string> unknown;
    // Held for the whole loop, which looks into entries_ directly: known() would lock the same
    // non-recursive mutex again.
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < list.count(); ++i) {
        std::string path = list.pathAt(i);
        // A view into path, which is why path is moved away only after the last use of name.
        const std::string_view name = std::string_view(path).substr(list.folder().size());
        // Only such files are read before the list is ordered, so a folder of the older
        // formats opens without reading a file.
        if (cipher::mayHideItsName(name) && !entries_.contains(path))
            unknown.push_back(std::move(path));
    }
    return unknown;
}

void ShownPhotoNames::remember(const std::string& path, const ShownPhoto& shown, Era era)
{
    const std::lock_guard lock(mutex_);
    // With era 4 taken before a read, a clear() makes it 5 and the result is dropped.
    if (era != era_) return;
    // try_emplace leaves an existing entry untouched, so its old name can be wiped before the new
    // one is assigned over it.
    auto [place, added] = entries_.try_emplace(path, shown);
    if (!added) {
        wipeName(place->second.name);
        place->second = shown;
    }
}

std::string ShownPhotoNames::nameOf(const std::string& path) const
{
    if (std::optional<ShownPhoto> shown = known(path)) return std::move(shown->name);
    return std::filesystem::path(path).filename().native();
}

std::string ShownPhotoNames::pathShown(const std::string& path) const
{
    const std::size_t slash = path.rfind('/');
    // For "/a/b.jpg" the last slash is at 2 and the name starts at 3; a path without a slash is
    // all name.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, nameStart) + nameOf(path);
}

void ShownPhotoNames::clear()
{
    const std::lock_guard lock(mutex_);
    // Raised under the same lock that empties the map, so no remember() with the old era can slip
    // in after the wipe.
    ++era_;
    for (auto& [path, shown] : entries_) wipeName(shown.name);
    entries_.clear();
}

ShownPhotoNames& programShownPhotoNames()
{
    static ShownPhotoNames names;
    return names;
}

void learnShownPhotos(const PhotoKeys& keys, const std::vector<std::string>& paths,
                      ShownPhotoNames& names, ShownPhotoNames::Era era,
                      const base::LoopHooks& hooks)
{
    for (const std::string& path : paths) {
        // Stopping keeps the names learnt so far; the rest go on showing their names on disk.
        if (hooks.stop()) return;
        ShownPhoto shown;
        try {
            shown = readShownPhoto(keys, path);
        } catch (const base::FileError&) {
            // A file that cannot be read is named by its name on disk, as it is everywhere.
            shown = ownNameAndSize(path);
        }
        names.remember(path, shown, era);
        // The map holds its own copy, so this one is wiped before the next file.
        wipeName(shown.name);
    }
}

void orderByShownNames(browse::PhotoList& list, const ShownPhotoNames& names)
{
    // Entry i must belong to list.pathAt(i), so a photo not yet learnt still adds its name on
    // disk.
    std::vector<std::string> shown;
    shown.reserve(static_cast<std::size_t>(list.count()));
    bool anyOwnName = false;
    for (int i = 0; i < list.count(); ++i) {
        const std::string path = list.pathAt(i);
        std::optional<ShownPhoto> known = names.known(path);
        anyOwnName = anyOwnName || (known && known->nameSealed);
        if (known)
            shown.push_back(std::move(known->name));
        else
            shown.push_back(std::filesystem::path(path).filename().native());
    }
    // A folder where every photo shows its name on disk is in that order already.
    if (anyOwnName) browse::orderByShownNames(list, shown);
    // These are copies taken out of the map, which a later clear() would not reach.
    for (std::string& name : shown) wipeName(name);
}

}  // namespace umbravue::fileops
