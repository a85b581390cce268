#pragma once
// The photo's own name in the sealed format's version 2, which the file carries inside and
// its name on disk does not show. On disk a version 2 file is named by a keyed hash of the
// photo's name: BLAKE2b-160 keyed with the name key (a subkey of the keys of the file's salt,
// SealedKeys.h) of the name's exact bytes, written in 32 letters of the base32 alphabet in
// lower case (a-z, 2-7), then ".zelt". So:
// - the same photo name under the same code in the same folder (one salt per code per
//   folder, FolderWritingKeys.h) always gets the same file name: a target that exists is
//   passed over by name, and a second run over a folder writes nothing;
// - the file name tells neither the photo's name nor its length, and every one has the same
//   length;
// - names differing only in case hash apart, and the hashes differ in more than case, so
//   they stay apart on a file system that ignores case (a memory card's);
// - 160 bits make two names meeting by chance in one folder out of the question (2^-80 for a
//   million photos).
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedKeys.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace umbravue::cipher {

// "<32 characters>.zelt"
inline constexpr std::size_t HiddenFileNameLength = 37;

// True for a name a version 2 file records and a reader accepts: 1 to 255 bytes (the bytes
// as the file system had them, UTF-8 on any usual system), no '/' and no NUL, not "." or
// "..": a name that can be written out as one file in a folder.
bool isRecordablePhotoName(std::string_view name);

// The name on disk of the photo named `photoName` sealed under `keys`: what writers name a
// version 2 file and what the rule "an existing target is passed over" looks for. `keys` are
// those the file is written with (for a batch, folderWritingKeys() of its output folder).
// `photoName` is a file name without a folder (std::invalid_argument unless recordable).
std::string hiddenFileName(const SealedKeys& keys, std::string_view photoName);

// True when `fileName` has the shape hiddenFileName() gives (32 letters of the lower-case
// base32 alphabet, then ".zelt" in any case): a file whose name may hide its photo's, so that
// only its sealed record tells which photo it is.
bool mayHideItsName(std::string_view fileName);

// The extension a version 2 file reports for its photo name, as a batch records it in the
// older formats: the name's extension with ASCII capitals made small when recordable, else
// empty.
std::string extensionOfPhotoName(std::string_view photoName);

// The name and length of the photo in an encrypted file, as the windows show them.
struct PhotoNameAndLength {
    // Ok when the file opens under the code: the header, the extension or name record and
    // the last chunk (the other chunks are not read). Missing, WrongCode, Damaged as the
    // readers say; name and length are empty and 0 unless Ok.
    ReadResult result = ReadResult::Missing;
    // Version 2: the sealed photo name. Version 1 and the older format: the file's own name
    // with its extension replaced by the recorded one (`photo.zelt` with ".jpg" gives
    // `photo.jpg`), as these files always were shown.
    std::string name;
    // The photo's real length in bytes: never the padding of version 2, never a header.
    std::uint64_t length = 0;
    bool nameSealed = false;  // the name came from inside the file (version 2)
};

// Opens the file at `path` by its first bytes: the older format with `tables`, the sealed
// one with `ring` (which derives the key of a salt it meets first, on the calling thread;
// keysToDeriveFor() tells beforehand). The reading mode is not applied: a window that reads
// sealed photos only still lists older files by name. Throws base::FileError when an
// existing file cannot be read, std::logic_error for a sealed file while the ring holds no
// code.
PhotoNameAndLength photoNameAndLength(const KeyTables& tables, SealedKeyRing& ring,
                                      const std::filesystem::path& path);

// The name a version 1 or older-format file shows: its own name with the extension
// replaced by the recorded one.
std::string shownNameFromFileName(const std::filesystem::path& path,
                                  std::string_view recordedExtension);

}  // namespace umbravue::cipher
