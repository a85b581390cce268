#pragma once
// What the windows show of an encrypted photo: its name and its size. A file of the newest
// sealed version is named on disk by a keyed hash and padded to a size class; the photo's own
// name and exact length are sealed inside it. So wherever a window shows or orders a photo
// by its name (the main window's list, the status line, the sheet's "Имя - V", the names of
// decrypted copies), it takes them from here, and only where the program names the file
// itself (the delete confirmation, a file it cannot open) does the name on disk appear.
//
// Reading a name may need the keys of the file's salt (a derivation of most of a second),
// and ordering a folder needs the names of all its photos: the main window learns them in a
// job off its thread (learnShownPhotos) and orders the list once they are there. What was
// learnt is kept for the program session, per file, and wiped when the program locks, as
// every decrypted picture is.
#include "base/LoopHooks.h"
#include "browse/PhotoList.h"
#include "fileops/EncryptedPhotoSource.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace umbravue::fileops {

struct ShownPhoto {
    // The photo's own file name, without a folder. A file whose name is not sealed inside
    // (the older formats, one that does not open under the code) shows its name on disk.
    std::string name;
    // The size the windows show: the photo's real length when it is sealed inside, else the
    // size of the file as stored.
    std::uint64_t size = 0;
    bool nameSealed = false;  // the name came from inside the file
    // The size of the file on disk when it was read: a file since replaced is read again.
    std::uint64_t fileSize = 0;
    // Which file it was, and when it last changed: a size class holds many photos, so a file
    // replaced or rewritten by one of the same size on disk is told by these.
    std::uint64_t fileId = 0;
    std::int64_t fileChanged = 0;  // nanoseconds
};

// Reads what the file at `path` shows, on the calling thread; the first sealed photo of a
// salt derives its key here (cipher::keysToDeriveFor tells beforehand). A missing file shows
// its own name and size 0. Throws base::FileError when an existing file cannot be read.
ShownPhoto readShownPhoto(const PhotoKeys& keys, const std::filesystem::path& path);

// What was learnt of the photos, kept per file for the program session. Safe to use from
// several threads at once.
class ShownPhotoNames {
public:
    // A moment of the session's knowledge: learnt names are taken only within the moment
    // they were asked for, so a job that ends after a lock brings nothing back.
    using Era = std::uint64_t;
    Era era() const;

    // What is known of `path`, without reading the file.
    std::optional<ShownPhoto> known(const std::string& path) const;
    // The photos of `list` whose names must be read before it is ordered: those that may
    // hide their names and are not known yet.
    std::vector<std::string> unknownAmong(const browse::PhotoList& list) const;
    // Keeps what a file showed, unless the session locked since `era`.
    void remember(const std::string& path, const ShownPhoto& shown, Era era);
    // The name the windows show for `path`: learnt, else the name on disk.
    std::string nameOf(const std::string& path) const;
    // `path` with the name it shows in place of its name on disk, for the status line.
    std::string pathShown(const std::string& path) const;
    // Wipes everything learnt (the program locks).
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, ShownPhoto> entries_;
    Era era_ = 0;
};

ShownPhotoNames& programShownPhotoNames();

// What the file at `path` shows: what was learnt of it while its file has not changed
// size since, else read now (readShownPhoto) and remembered.
ShownPhoto shownPhotoOf(const PhotoKeys& keys, ShownPhotoNames& names,
                        const std::filesystem::path& path);

// Keeps the name sealed inside a photo that was just opened, so the status line shows it
// without reading the file again; nothing for a file of the older versions.
void rememberOpenedPhoto(ShownPhotoNames& names, const std::filesystem::path& path,
                         const EncryptedPhotoSource& source);

// Reads and remembers what each photo shows, as one job off the window's thread: the
// derivations of the salts it meets first run here too. Asks the hooks before each file and
// stops when told to; a file that cannot be read shows its name on disk.
void learnShownPhotos(const PhotoKeys& keys, const std::vector<std::string>& paths,
                      ShownPhotoNames& names, ShownPhotoNames::Era era,
                      const base::LoopHooks& hooks);

// The list in the natural order of the names its photos show (names.nameOf), the current
// photo kept current.
void orderByShownNames(browse::PhotoList& list, const ShownPhotoNames& names);

}  // namespace umbravue::fileops
