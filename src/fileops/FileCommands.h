#pragma once
// Copy, move and delete of the current photo. The window first tests photoFileExists (and
// shows "Нет файла." without it), resolves the target with TargetRules, and then calls one
// of these. None of them ever replaces an existing file, and none leaves a half-written one.
// Failures of the file system throw base::FileError carrying the system's message.
#include "base/SafeOutputFile.h"
#include "fileops/FileMessages.h"

#include <cstddef>
#include <filesystem>

namespace umbravue::fileops {

// The copy reads and writes in pieces of this size.
inline constexpr std::size_t CopyPieceBytes = 12288;

// Whether a regular file (or a link to one) is at `path`: what "the photo's file exists"
// means to the file commands. A folder named like a photo is no file.
bool photoFileExists(const std::filesystem::path& path);

// Gives a complete output file (made with ExistingTarget::Refuse) its name: Done, or
// TargetExists when a file took the name meanwhile; the output is then dropped.
Outcome commitNewFile(base::SafeOutputFile& out, base::FolderSync sync = base::FolderSync::Now);

// Copies the bytes only (no dates, no attributes). Done, NoFile (the source vanished), or
// TargetExists (the target appeared meanwhile; nothing was written).
Outcome copyPhoto(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames in one step; onto another file system it copies, flushes the copy to disk and
// removes the source only once the copy is complete. Done, NoFile or TargetExists.
Outcome movePhoto(const std::filesystem::path& source, const std::filesystem::path& target);

// Done, or NoFile when the file is gone by the time it is deleted.
Outcome deletePhoto(const std::filesystem::path& path);

}  // namespace umbravue::fileops
