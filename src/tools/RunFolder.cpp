#include "tools/RunFolder.h"

#include "base/FileError.h"

#include <cerrno>
#include <sys/stat.h>

namespace umbravue::tools {

FolderStart startRunFolder(const std::filesystem::path& folder)
{
    // mkdir itself decides, so a folder made meanwhile by someone else is never taken over.
    if (::mkdir(folder.c_str(), 0777) == 0) return FolderStart::Created;
    if (errno != EEXIST) base::throwLastError(folder);
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? FolderStart::FolderExists
                                                        : FolderStart::FileExists;
}

}  // namespace umbravue::tools
