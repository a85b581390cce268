#include "cipher/SealedUpgrade.h"

#include "base/FileError.h"
#include "base/NamedTemporaryFiles.h"
#include "base/SafeOutputFile.h"
#include "cipher/CipherFault.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedKeyNeed.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPhotoReader.h"
#include "cipher/SealedPlainPhoto.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>

namespace umbravue::cipher {

namespace fs = std::filesystem;

namespace {

// Removes the hidden copy unless it took the old file's place.
class HiddenCopy {
public:
    explicit HiddenCopy(fs::path path) : path_(std::move(path)) {}
    ~HiddenCopy()
    {
        if (path_.empty()) return;
        // The form with an error code is used because a destructor may run while another exception
        // is under way.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    HiddenCopy(const HiddenCopy&) = delete;
    HiddenCopy& operator=(const HiddenCopy&) = delete;

    const fs::path& path() const { return path_; }
    void renameOver(const fs::path& target)
    {
        std::error_code error;
        fs::rename(path_, target, error);
        if (error) throw base::FileError(target, error);
        // The temporary name no longer exists; the empty path tells the destructor that nothing is
        // left to remove.
        path_.clear();
    }

private:
    fs::path path_;
};

// The photo of a file to move over: its length and the name it is shown under.
struct OldPhoto {
    ReadResult result = ReadResult::Missing;
    std::uint64_t length = 0;
    std::string name;
};

// The old file's plain bytes for one pass, the older format's or sealed version 1's, read a
// chunk at a time: a video of gigabytes is never whole in memory.
class OldPlainBytes {
public:
    OldPlainBytes(const KeyTables& tables, SealedKeyRing& ring, const fs::path& path,
                  PhotoFormat format)
        : path_(path)
    {
        if (format == PhotoFormat::Sealed)
            sealed_.emplace(ring, path);
        else
            older_.emplace(tables, path);
    }

    // True when the file still opens to a photo of `length` bytes.
    bool opensAs(std::uint64_t length) const
    {
        const ReadResult result = sealed_ ? sealed_->result() : older_->result();
        const std::uint64_t size = sealed_ ? sealed_->size() : older_->size();
        return result == ReadResult::Ok && size == length;
    }

    // Fills all of `out`; a file that ends sooner changed while it was read.
    void readExactly(std::uint8_t* data, std::size_t size)
    {
        const std::span out(data, size);
        if ((sealed_ ? sealed_->read(out) : older_->read(out)) != size)
            throw base::FileError(path_, base::FileFault::ChangedWhileRead);
    }

private:
    fs::path path_;
    std::optional<SealedPhotoReader> sealed_;
    std::optional<EncryptedPhotoReader> older_;
};

OldPhoto openOlderFormat(const KeyTables& tables, const fs::path& path)
{
    const OpenedEncryptedPhoto opened = openEncryptedPhoto(tables, path);
    if (opened.result != ReadResult::Ok) return {opened.result, 0, {}};
    return {ReadResult::Ok, opened.length, shownNameFromFileName(path, opened.extension)};
}

// Every chunk must open before anything is moved over, as `check` opens it.
OldPhoto openVersion1(SealedKeyRing& ring, const SealedPhotoReader& reader, const fs::path& path)
{
    const ReadResult whole = checkSealedPhoto(ring, path);
    if (whole != ReadResult::Ok) return {whole, 0, {}};
    return {ReadResult::Ok, reader.size(), shownNameFromFileName(path, reader.extension())};
}

// True when the sealed file opens to exactly the old file's plain bytes under its name.
bool readsBackAs(SealedKeyRing& ring, const fs::path& sealed, const OldPhoto& old,
                 OldPlainBytes& plain)
{
    SealedPhotoReader reader(ring, sealed);
    if (reader.result() != ReadResult::Ok || reader.photoName() != old.name ||
        reader.size() != old.length || !plain.opensAs(old.length))
        return false;
    base::SecretBytes chunk(SealedChunkLength);
    base::SecretBytes oldChunk(SealedChunkLength);
    std::uint64_t offset = 0;
    try {
        while (const std::size_t n = reader.read(chunk)) {
            plain.readExactly(oldChunk.data(), n);
            if (std::memcmp(chunk.data(), oldChunk.data(), n) != 0) return false;
            offset += n;
        }
        if (!reader.paddingOpens()) return false;
    } catch (const base::FileError& error) {
        if (error.code() == make_error_code(CipherFault::PhotoDamaged)) return false;
        throw;
    }
    return offset == old.length;
}

UpgradeResult upgradeResultOf(ReadResult result)
{
    switch (result) {
    case ReadResult::Missing:
        return UpgradeResult::Missing;
    case ReadResult::WrongCode:
        return UpgradeResult::WrongCode;
    case ReadResult::Damaged:
    case ReadResult::NotAuthenticated:  // the readers here never refuse by format
    case ReadResult::Ok:
        break;
    }
    return UpgradeResult::Damaged;
}

bool isTaken(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

fs::path folderOf(const fs::path& path)
{
    return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// Renames `from` to `to` in one step, never over a file that has the name: false then.
bool renameToFreeName(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    // A file system that cannot refuse by itself: the name was free a moment ago.
    if (errno != EINVAL && errno != ENOSYS)
        throw base::FileError(to, std::error_code(errno, std::generic_category()));
    if (isTaken(to)) return false;
    std::error_code error;
    fs::rename(from, to, error);
    if (error) throw base::FileError(to, error);
    return true;
}

// A version 2 file: sealed already under its hidden name, else renamed to it.
Upgrade settleVersion2(SealedKeyRing& ring, const fs::path& path, bool isLink,
                       const SealedPhotoReader& reader, const SealedHeader& header)
{
    // Sealed already only when it opens as `check` opens it: every chunk, under this code.
    const ReadResult whole = checkSealedPhoto(ring, path);
    if (whole != ReadResult::Ok) return {upgradeResultOf(whole), path};
    const std::string hidden =
        hiddenFileName(*ring.keysFor(header.salt, header.params), reader.photoName());
    if (isLink || path.filename() == hidden) return {UpgradeResult::AlreadySealed, path};
    const fs::path target = folderOf(path) / hidden;
    if (!renameToFreeName(path, target)) return {UpgradeResult::TargetExists, path};
    base::syncFolder(folderOf(path));
    return {UpgradeResult::Upgraded, target};
}

}  // namespace

Upgrade upgradeToSealed(const KeyTables& tables, SealedKeyRing& ring, const SealedKeys& keys,
                        const fs::path& given, const std::function<void(UpgradeStep)>& reached)
{
    auto step = [&reached](UpgradeStep at) {
        if (reached) reached(at);
    };
    // A link stays a link: the file it points to is the one rewritten, under its name.
    std::error_code linkError;
    const bool isLink = fs::is_symlink(given, linkError);
    const fs::path path = isLink ? fs::canonical(given) : given;
    OldPhoto old;
    const PhotoFormat format = photoFormatOfFile(path);
    if (format == PhotoFormat::Sealed) {
        SealedPhotoReader reader(ring, path);
        if (reader.result() != ReadResult::Ok) return {upgradeResultOf(reader.result()), given};
        if (reader.version() != SealedVersion1) {
            const std::optional<SealedHeader> header = sealedHeaderOfFile(path);
            if (!header) return {UpgradeResult::Damaged, given};  // changed meanwhile
            Upgrade settled = settleVersion2(ring, path, isLink, reader, *header);
            if (isLink) settled.path = given;
            return settled;
        }
        old = openVersion1(ring, reader, path);
    } else {
        old = openOlderFormat(tables, path);
    }
    if (old.result != ReadResult::Ok) return {upgradeResultOf(old.result), given};
    if (!isRecordablePhotoName(old.name)) return {UpgradeResult::NameTooLong, given};
    const fs::path target = isLink ? path : folderOf(path) / hiddenFileName(keys, old.name);
    if (!isLink && isTaken(target)) return {UpgradeResult::TargetExists, given};
    std::error_code error;
    const fs::perms mode = fs::status(path, error).permissions();
    if (error) throw base::FileError(path, error);

    HiddenCopy copy(base::temporaryNameBeside(path));
    {
        base::SafeOutputFile out(copy.path(), base::ExistingTarget::Refuse);
        OldPlainBytes plain(tables, ring, path, format);
        if (!plain.opensAs(old.length))
            return {UpgradeResult::Damaged, given};  // changed since it was opened
        writeSealedStream(
            keys, old.length, old.name, out,
            [&](std::uint8_t* data, std::size_t size) { plain.readExactly(data, size); });
        out.commit(base::FolderSync::ByCaller);  // on disk before it can take the old name
    }
    fs::permissions(copy.path(), mode, error);
    if (error) throw base::FileError(copy.path(), error);
    OldPlainBytes again(tables, ring, path, format);
    if (!readsBackAs(ring, copy.path(), old, again))
        throw base::FileError(path, CipherFault::PhotoDamaged);
    step(UpgradeStep::CopyWritten);
    // Over the old file first, in one step; then to the hidden name, in another: the photo
    // is in one file at every moment.
    copy.renameOver(path);
    base::syncFolder(folderOf(path));
    step(UpgradeStep::InOldPlace);
    if (isLink) return {UpgradeResult::Upgraded, given};
    if (!renameToFreeName(path, target)) return {UpgradeResult::TargetExists, path};
    base::syncFolder(folderOf(path));
    step(UpgradeStep::Renamed);
    return {UpgradeResult::Upgraded, target};
}

}  // namespace umbravue::cipher
