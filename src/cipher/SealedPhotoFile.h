#pragma once
// Writing a photo into a sealed photo file (layout in SealedPhotoFormat.h).
#include "base/SafeOutputFile.h"
#include "cipher/SealedKeys.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace umbravue::cipher {

// The header and the sealed photo written into `target` in version 2, the photo's name and
// length in the name record and the photo padded to its size class; `target` is not
// committed: a batch commits its files a group at a time (base::CommitGroup). The photo name
// must be recordable (isRecordablePhotoName; std::invalid_argument otherwise); open, read and
// write failures throw base::FileError. The target's name is the caller's: hiddenFileName()
// for a batch.
void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view photoName, base::SafeOutputFile& target);

// The same from plain bytes in memory.
void writeSealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                      std::string_view photoName, base::SafeOutputFile& target);

// Fills `size` bytes at `data` with the next plain bytes, or throws.
using PlainBytesSource = std::function<void(std::uint8_t* data, std::size_t size)>;

// The same from a source that hands over `length` plain bytes a chunk at a time: a photo or
// a video of any size moved over from an older format, one chunk in memory at a time.
void writeSealedStream(const SealedKeys& keys, std::uint64_t length, std::string_view photoName,
                       base::SafeOutputFile& target, const PlainBytesSource& readPlain);

// A file of version 1, which records the extension only: no writer of the program makes one
// any more; the tests make them, since every reader keeps reading them. The extension must be
// recordable (std::invalid_argument otherwise).
void writeVersion1SealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                              std::string_view extension, base::SafeOutputFile& target);

// Writes the sealed form (version 2) of sourcePath to targetPath, whole or not at all; the
// rest as for encryptPhotoFile.
void sealPhotoFile(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                   const std::filesystem::path& targetPath, std::string_view photoName,
                   base::ExistingTarget existing = base::ExistingTarget::Refuse,
                   base::FolderSync sync = base::FolderSync::Now);

}  // namespace umbravue::cipher
