#pragma once
// Writing a photo into a sealed photo file (layout in SealedPhotoFormat.h).
#include "base/SafeOutputFile.h"
#include "cipher/SealedKeys.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace umbravue::cipher {

// The header and the sealed photo written into `target`, which is not committed: a batch
// commits its files a group at a time (base::CommitGroup). The extension must be recordable (std::invalid_argument otherwise); open, read
// and write failures throw base::FileError.
void writeSealedPhoto(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                      std::string_view extension, base::SafeOutputFile& target);

// The same from plain bytes in memory: a photo moved over from the older format.
void writeSealedBytes(const SealedKeys& keys, std::span<const std::uint8_t> plain,
                      std::string_view extension, base::SafeOutputFile& target);

// Writes the sealed form of sourcePath to targetPath, whole or not at all; the rest as for
// encryptPhotoFile.
void sealPhotoFile(const SealedKeys& keys, const std::filesystem::path& sourcePath,
                   const std::filesystem::path& targetPath, std::string_view extension,
                   base::ExistingTarget existing = base::ExistingTarget::Refuse,
                   base::FolderSync sync = base::FolderSync::Now);

}  // namespace umbravue::cipher
