// Which viewer a file handed to the program belongs to.
#include "browse/GivenFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

using umbravue::browse::classifyGivenFile;
using umbravue::browse::GivenFileKind;

// The kind hangs on two things at once: the extension, compared without regard to letter case, and
// whether a file is there. B.ZELT counts as encrypted, while gone.jpg is NotOpenable for all its
// photo extension.
TEST(GivenFile, ExistingFilesGoToTheViewerOfTheirExtension)
{
    umbravue::testing::TempFolder folder;
    // Made before the loop, so that album.zelt is already on disk when its row is reached; by its
    // name alone it would pass for an encrypted photo.
    std::filesystem::create_directory(folder.path() / "album.zelt");
    const struct {
        const char* name;
        bool exists;
        GivenFileKind kind;
    } cases[] = {
        {"a.zelt", true, GivenFileKind::EncryptedPhoto},
        {"B.ZELT", true, GivenFileKind::EncryptedPhoto},
        {".zelt", true, GivenFileKind::EncryptedPhoto},
        {"c.JPG", true, GivenFileKind::PlainPhoto},
        {"d.jfif", true, GivenFileKind::PlainPhoto},
        {"e.wmf", true, GivenFileKind::PlainPhoto},
        {"f.MP4", true, GivenFileKind::PlainPhoto},  // a video, shown by the plain viewer
        {"g.webm", true, GivenFileKind::PlainPhoto},
        {"notes.txt", true, GivenFileKind::NotOpenable},
        {"noextension", true, GivenFileKind::NotOpenable},
        {"gone.zelt", false, GivenFileKind::NotOpenable},
        {"gone.jpg", false, GivenFileKind::NotOpenable},
        {"album.zelt", false, GivenFileKind::NotOpenable},  // a folder, made above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A false `exists` only skips creating the file: the gone rows then name nothing, and
        // album.zelt names the folder.
        const std::filesystem::path path = c.exists ? folder.touch(c.name) : folder.path() / c.name;
        EXPECT_EQ(classifyGivenFile(path), c.kind);
    }
}

}  // namespace
