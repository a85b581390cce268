#pragma once
// A file handed to the program from outside (the command line, a file manager's "open with"):
// which viewer it belongs to, by the rules the viewers' drop handlers apply.
#include <filesystem>

namespace umbravue::browse {

enum class GivenFileKind {
    EncryptedPhoto,  // an existing file named *.zelt: the main window
    PlainPhoto,  // an existing file with one of EncryptableExtensions or VideoExtensions: the plain viewer
    NotOpenable,  // missing, a folder, or a file of another kind
};

GivenFileKind classifyGivenFile(const std::filesystem::path& path);

}  // namespace umbravue::browse
