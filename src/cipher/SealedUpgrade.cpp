#include "cipher/SealedUpgrade.h"

#include "base/FileError.h"
#include "base/NamedTemporaryFiles.h"
#include "base/SafeOutputFile.h"
#include "cipher/CipherFault.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoReader.h"
#include "cipher/SealedPlainPhoto.h"

#include <algorithm>
#include <cstring>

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
        path_.clear();
    }

private:
    fs::path path_;
};

// The old file's plain bytes, `size` of them into `data`; a file that ends sooner changed
// while it was read.
void readOld(EncryptedPhotoReader& old, const fs::path& path, std::uint8_t* data, std::size_t size)
{
    if (old.read(std::span(data, size)) != size)
        throw base::FileError(path, base::FileFault::ChangedWhileRead);
}

// True when the sealed file opens to exactly the old file's plain bytes and its extension.
// Both are read a chunk at a time, so a video of gigabytes is never whole in memory.
bool readsBackAs(SealedKeyRing& ring, const fs::path& sealed, const KeyTables& tables,
                 const fs::path& oldPath, const OpenedEncryptedPhoto& opened)
{
    SealedPhotoReader reader(ring, sealed);
    if (reader.result() != ReadResult::Ok || reader.extension() != opened.extension ||
        reader.size() != opened.length)
        return false;
    EncryptedPhotoReader old(tables, oldPath);
    if (old.result() != ReadResult::Ok || old.size() != opened.length) return false;
    base::SecretBytes chunk(SealedChunkLength);
    base::SecretBytes oldChunk(SealedChunkLength);
    std::uint64_t offset = 0;
    try {
        while (const std::size_t n = reader.read(chunk)) {
            readOld(old, oldPath, oldChunk.data(), n);
            if (std::memcmp(chunk.data(), oldChunk.data(), n) != 0) return false;
            offset += n;
        }
    } catch (const base::FileError& error) {
        if (error.code() == make_error_code(CipherFault::PhotoDamaged)) return false;
        throw;
    }
    return offset == opened.length;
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

}  // namespace

UpgradeResult upgradeToSealed(const KeyTables& tables, SealedKeyRing& ring, const SealedKeys& keys,
                              const fs::path& given)
{
    // A link stays a link: the file it points to is the one rewritten.
    std::error_code linkError;
    const fs::path path = fs::is_symlink(given, linkError) ? fs::canonical(given) : given;
    if (photoFormatOfFile(path) == PhotoFormat::Sealed) {
        // Sealed already only when it opens as `check` opens it: every chunk, under this code.
        const ReadResult sealed = checkSealedPhoto(ring, path);
        return sealed == ReadResult::Ok ? UpgradeResult::AlreadySealed : upgradeResultOf(sealed);
    }
    const OpenedEncryptedPhoto opened = openEncryptedPhoto(tables, path);
    if (opened.result != ReadResult::Ok) return upgradeResultOf(opened.result);
    std::error_code error;
    const fs::perms mode = fs::status(path, error).permissions();
    if (error) throw base::FileError(path, error);

    HiddenCopy copy(base::temporaryNameBeside(path));
    {
        base::SafeOutputFile out(copy.path(), base::ExistingTarget::Refuse);
        EncryptedPhotoReader old(tables, path);
        if (old.result() != ReadResult::Ok || old.size() != opened.length)
            return UpgradeResult::Damaged;  // changed since it was opened
        writeSealedStream(
            keys, opened.length, opened.extension, out,
            [&](std::uint8_t* data, std::size_t size) { readOld(old, path, data, size); });
        out.commit(base::FolderSync::ByCaller);  // on disk before it can take the old name
    }
    fs::permissions(copy.path(), mode, error);
    if (error) throw base::FileError(copy.path(), error);
    if (!readsBackAs(ring, copy.path(), tables, path, opened))
        throw base::FileError(path, CipherFault::PhotoDamaged);
    copy.renameOver(path);
    base::syncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return UpgradeResult::Upgraded;
}

}  // namespace umbravue::cipher
