#pragma once
// The encrypted photo file (".zelt"): a 14-byte header and the photo's bytes after the
// transform.
//
//   offset 0, 7 bytes   check block of the code the file was written under
//   offset 7, 1 byte    n, length of the recorded extension, 0 .. 6
//   offset 8, 6 bytes   the plain photo's extension, lower case, with its dot; first n
//                       bytes significant, the rest zero
//   offset 14           the L photo bytes, transformed
#include "base/InputFile.h"
#include "base/SafeOutputFile.h"
#include "base/Wipe.h"
#include "cipher/KeyTables.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace umbravue::cipher {

inline constexpr std::size_t HeaderLength = 14;
inline constexpr std::size_t ExtensionFieldLength = 6;

enum class ReadResult {
    Missing,    // no file at the path
    WrongCode,  // written under another code
    Damaged,    // shorter than the header, or a header no writer makes
    // A file of the older format refused unread where only sealed photos are read: nothing
    // in it proves who wrote it (see ReadingRule.h).
    NotAuthenticated,
    Ok,
};

struct EncryptedPhoto {
    ReadResult result = ReadResult::Missing;
    base::SecretBuffer bytes;  // the plain photo bytes, only with Ok
    std::string extension;     // the recorded extension, with Ok and WrongCode
};

// True for an extension the header may record: empty, or "." followed by 1 to 5 of a-z, 0-9.
// Anything else would become part of a path when the photo is written out decrypted.
bool isRecordableExtension(std::string_view extension);

// Writes the encrypted form of sourcePath to targetPath, whole or not at all. The extension
// must be recordable (std::invalid_argument
// otherwise). With ExistingTarget::Refuse a target that exists, or appears meanwhile, is
// left alone and base::TargetExists is thrown. Open, read and write failures throw
// base::FileError. A batch passes FolderSync::ByCaller and syncs the folder once at its end.
void encryptPhotoFile(const KeyTables& keys, const std::filesystem::path& sourcePath,
                      const std::filesystem::path& targetPath, std::string_view extension,
                      base::ExistingTarget existing = base::ExistingTarget::Refuse,
                      base::FolderSync sync = base::FolderSync::Now);
// The header and the encrypted photo written into `target`, which is not committed: a batch
// commits its files a group at a time (base::CommitGroup).
void writeEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& sourcePath,
                         std::string_view extension, base::SafeOutputFile& target);

// Checks the code and gives the plain photo bytes in memory; nothing is written to disk.
// A path that is not a regular file is Missing. Read failures throw base::FileError.
EncryptedPhoto readEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path);

// The result readEncryptedPhoto would give, from the header alone (bytes are not read).
ReadResult checkEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path);

// An encrypted photo file opened and its header judged; the file stays open for the photo
// bytes that follow. A path that is not a regular file is Missing (and no file is open).
struct OpenedEncryptedPhoto {
    std::unique_ptr<base::InputFile> file;
    ReadResult result = ReadResult::Missing;
    std::uint64_t length = 0;  // L, the number of photo bytes, with WrongCode and Ok
    std::string extension;     // the recorded extension, with WrongCode and Ok
};
// Throws base::FileError when an existing file cannot be opened.
OpenedEncryptedPhoto openEncryptedPhoto(const KeyTables& keys, const std::filesystem::path& path);

// Deciphers the photo bytes of a photo opened with result Ok into `out`, one block at a time:
// memory stays at one block whatever the photo's size. False when the file turned out shorter
// than when it was opened (the photo is damaged). `out` is not committed: the caller may
// check what was written first. Read and write failures throw base::FileError.
bool writePlainPhoto(const KeyTables& keys, const OpenedEncryptedPhoto& photo,
                     base::SafeOutputFile& out);

// The recorded extension, without checking the code; nullopt when the file is too short or
// its header records a length above 6 or an extension that is not recordable.
// Throws base::FileError when the file cannot be opened.
std::optional<std::string> readPhotoHeader(const std::filesystem::path& path);

}  // namespace umbravue::cipher
