#pragma once
// Where the photo tools write: the output name of a one-photo run from the name the user
// typed, the folder of an all-photos run, and each photo's name in that folder.
#include <filesystem>
#include <string_view>

namespace umbravue::tools {

// The chosen name keeps the source's extension only when it ends in exactly that extension
// (letter case counts); otherwise the source's extension is appended. Then the last extension
// is replaced by `newExtension` (with its dot): for beach.png, "beach" gives beach.jpg,
// "beach.bmp" gives beach.bmp.jpg and "beach.PNG" gives beach.PNG.jpg.
std::filesystem::path oneFileOutput(const std::filesystem::path& chosen,
                                    const std::filesystem::path& source,
                                    std::string_view newExtension);

// The compress tool's folder: the chosen name with the extension of its last element cut
// (Фото.2020 gives Фото).
std::filesystem::path folderWithoutExtension(const std::filesystem::path& chosen);

// The file name with its last extension replaced by `newExtension` (with its dot); a name
// without extension gets it appended.
std::filesystem::path withExtension(const std::filesystem::path& fileName,
                                    std::string_view newExtension);

// The source's file name in the run's folder, its extension replaced by `newExtension`
// when one is given (empty: kept).
std::filesystem::path outputInFolder(const std::filesystem::path& folder,
                                     const std::filesystem::path& source,
                                     std::string_view newExtension = {});

}  // namespace umbravue::tools
