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

// The header and the sealed photo written into `target`, which is not committed: a batch
// commits its files a group at a time (base::CommitGroup). The extension must be recordable (std::invalid_argument otherwise); open, read
// and write failures throw base::FileError.
void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view extension, base::SafeOutputFile& target);

// Fills `size` bytes at `data` with the next plain bytes, or throws.
using PlainBytesSource = std::function<void(std::uint8_t* data, std::size_t size)>;

// The same from a source that hands over `length` plain bytes a chunk at a time: a photo or
// a video of any size moved over from the older format, one chunk in memory at a time.
void writeSealedStream(const SealedKeys& keys, std::uint64_t length, std::string_view extension,
                       base::SafeOutputFile& target, const PlainBytesSource& readPlain);

// Writes the sealed form of sourcePath to targetPath, whole or not at all; the rest as for
// encryptPhotoFile.
void sealPhotoFile(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                   const std::filesystem::path& targetPath, std::string_view extension,
                   base::ExistingTarget existing = base::ExistingTarget::Refuse,
                   base::FolderSync sync = base::FolderSync::Now);

}  // namespace umbravue::cipher
