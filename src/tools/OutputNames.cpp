/*
 * Builds output paths purely from the text of the names, without looking at the disk. The
 * extension is cut and replaced in withExtension, which the other functions prepare a name for or
 * call with an empty extension just to cut.
 */
#include "tools/OutputNames.h"

#include "base/FileNames.h"
#include "base/Folders.h"

#include <string>

namespace umbravue::tools {

namespace {

// The file name without its last extension; a name that is only an extension (".png") is
// left empty, as the extension rule takes the whole name for the extension.
std::string stemOf(const std::string& fileName)
{
    // The extension counts with its dot: "beach.png" keeps 9 - 4 = 5 characters.
    return fileName.substr(0, fileName.size() - base::extensionOf(fileName).size());
}

}  // namespace

std::filesystem::path withExtension(const std::filesystem::path& fileName,
                                    std::string_view newExtension)
{
    // Only the last element is cut, so a dot in a parent folder's name is left alone.
    std::string name = stemOf(fileName.filename().native());
    name += newExtension;
    return fileName.has_parent_path() ? fileName.parent_path() / name : std::filesystem::path(name);
}

std::filesystem::path oneFileOutput(const std::filesystem::path& chosen,
                                    const std::filesystem::path& source,
                                    std::string_view newExtension)
{
    const std::string sourceExtension = base::extensionOfPath(source);
    std::filesystem::path name = chosen;
    // Gives withExtension an extension to cut in place of the user's own ending: "beach.bmp"
    // becomes "beach.bmp.png" first, and only ".png" is lost.
    if (base::extensionOfPath(chosen) != sourceExtension) name += sourceExtension;
    return withExtension(name, newExtension);
}

std::filesystem::path folderWithoutExtension(const std::filesystem::path& chosen)
{
    return withExtension(chosen, {});
}

std::filesystem::path outputInFolder(const std::filesystem::path& folder,
                                     const std::filesystem::path& source,
                                     std::string_view newExtension)
{
    // Empty has to be handled here, because withExtension would drop the source's extension
    // instead of keeping it.
    const std::filesystem::path name =
        newExtension.empty() ? source.filename() : withExtension(source.filename(), newExtension);
    return base::joinPath(folder, name.native());
}

}  // namespace umbravue::tools
