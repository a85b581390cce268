#pragma once
// The new folder an all-photos run writes into: made by the run and refused when the name is
// taken. The run holds it as a base::OutputFolder, which removes it again when left empty.
#include <filesystem>

namespace umbravue::tools {

enum class FolderStart {
    Created,
    FolderExists,  // "Папка с этим именем уже существует"; nothing is made
    FileExists,  // a file has the name: the run ends without a message
};

// Makes the folder, one level, without ever taking over an existing one. Throws
// base::FileError when the system refuses (a missing parent, a read-only place).
FolderStart startRunFolder(const std::filesystem::path& folder);

}  // namespace umbravue::tools
