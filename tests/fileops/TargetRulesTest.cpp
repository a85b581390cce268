/*
 * Checks the rules that turn a name the user typed into the path a photo is moved, copied or
 * exported to. The pure name steps come first: completing the extension, deriving the plain name,
 * proposing a name for each TargetRow and joining a sub-folder. The later tests run resolveTarget,
 * which combines such steps and touches the disk, so they work in a TempFolder of their own. The
 * last test covers the folder the next copy starts in, which depends on what was remembered and on
 * what still exists.
 */
#include "fileops/TargetRules.h"

#include "FileopsTestSupport.h"
#include "base/FileError.h"
#include "fileops/FileMessages.h"

#include <gtest/gtest.h>

namespace umbravue::fileops {
namespace {

using namespace testing;

// The required extension is compared case-sensitively and added, not swapped in: HOLIDAY.JPG with
// .jpg required becomes HOLIDAY.JPG.jpg.
TEST(TargetRules, ExtensionIsAppendedUnlessExactlyTheRequiredOne)
{
    const struct {
        const char* answer;
        const char* required;
        const char* expected;
    } cases[] = {
        {"/p/holiday", ".jpg", "/p/holiday.jpg"},
        {"/p/holiday.png", ".jpg", "/p/holiday.png.jpg"},
        {"/p/HOLIDAY.JPG", ".jpg", "/p/HOLIDAY.JPG.jpg"},
        {"/p/holiday.jpg", ".jpg", "/p/holiday.jpg"},
        {"/p.d/holiday", ".zelt", "/p.d/holiday.zelt"},  // a dot in the folder is no extension
        {"/p/IMG_7.zelt", ".zelt", "/p/IMG_7.zelt"},
        {"/p/noext", "", "/p/noext"},        // a photo without extension requires none
        {"/p/with.dot", "", "/p/with.dot"},  // appending nothing changes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(forceExtension(c.answer, c.required).native(), c.expected) << c.answer;
}

// Only the last extension is replaced, so a.b.zelt with an empty one becomes a.b, and a dot in the
// folder's name is left alone.
TEST(TargetRules, PlainNameAndProposals)
{
    EXPECT_EQ(plainNameOf("/p/IMG_7.zelt", ".jpg").native(), "/p/IMG_7.jpg");
    EXPECT_EQ(plainNameOf("/p.d/IMG_7", ".png").native(), "/p.d/IMG_7.png");
    EXPECT_EQ(plainNameOf("/p/a.b.zelt", "").native(), "/p/a.b");

    const std::filesystem::path photo = "/p/IMG_7.zelt", plain = "/p/IMG_7.jpg";
    // The row decides both which of the two names is proposed and whether its folder comes with
    // it: MoveMain gives the full path, ExportOne the bare file name.
    const struct {
        TargetRow row;
        const char* expected;
    } cases[] = {
        {TargetRow::MoveMain, "/p/IMG_7.zelt"},
        {TargetRow::CopyPlain, "IMG_7.zelt"},
        {TargetRow::MovePlain, "IMG_7.zelt"},
        {TargetRow::ExportOne, "IMG_7.jpg"},
        {TargetRow::ExportAll, "IMG_7.jpg"},
        {TargetRow::CopyFromEncryptedPreview, "/p/IMG_7.jpg"},
        {TargetRow::CopyFromPlainPreview, "/p/IMG_7.zelt"},
    };
    for (const auto& c : cases) EXPECT_EQ(proposedName(c.row, photo, plain).native(), c.expected);
}

TEST(TargetRules, SubFoldersJoinWithOneSeparator)
{
    // Compared as native strings because path equality works by elements and would accept a
    // doubled separator.
    EXPECT_EQ(joinPath("/", CopiedPhotoFolder).native(), "/Скопированное фото");
    EXPECT_EQ(joinPath("/home/u", cipher::DecryptedFolderName).native(),
              "/home/u/Дешифрованное фото");
    EXPECT_EQ(joinPath("/home/u/", CopiedFilesFolder).native(), "/home/u/Скопированные файлы");
    EXPECT_EQ(TargetExistsMessage,
              "Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.");
}

TEST(TargetRules, EachRowPlacesItsTarget)
{
    TempFolder folder;
    const auto photo = folder / "IMG_7.jpg";
    writeBytes(photo, {1, 2, 3});
    const std::string f = folder.path().native();
    const struct {
        const char* what;
        TargetRow row;
        // The proposal matters to the preview copies: an answer equal to it goes into the
        // sub-folder, while another name stays in the folder chosen. The rows that pass none leave
        // it empty.
        std::filesystem::path answer, proposal;
        const char* required;
        std::string expectedTarget;
        bool exists;
    } cases[] = {
        {"copy, typed holiday",
         TargetRow::CopyPlain,
         f + "/holiday",
         {},
         ".jpg",
         f + "/Скопированное фото/holiday.jpg",
         false},
        {"copy, typed holiday.png",
         TargetRow::CopyPlain,
         f + "/holiday.png",
         {},
         ".jpg",
         f + "/Скопированное фото/holiday.png.jpg",
         false},
        {"copy, typed HOLIDAY.JPG",
         TargetRow::CopyPlain,
         f + "/HOLIDAY.JPG",
         {},
         ".jpg",
         f + "/Скопированное фото/HOLIDAY.JPG.jpg",
         false},
        {"copy into its own folder misses the photo",
         TargetRow::CopyPlain,
         photo,
         {},
         ".jpg",
         f + "/Скопированное фото/IMG_7.jpg",
         false},
        {"main move of the proposed path is the photo itself",
         TargetRow::MoveMain,
         photo,
         {},
         ".jpg",
         photo.native(),
         true},
        {"plain move", TargetRow::MovePlain, f + "/other", {}, ".jpg", f + "/other.jpg", false},
        {"export of one",
         TargetRow::ExportOne,
         f + "/holiday",
         {},
         ".png",
         f + "/Дешифрованное фото/holiday.png",
         false},
        {"preview copy, proposal accepted", TargetRow::CopyFromPlainPreview, photo, photo, ".jpg",
         f + "/Скопированные файлы/IMG_7.jpg", false},
        {"preview copy, another name", TargetRow::CopyFromPlainPreview, f + "/new.jpg", photo,
         ".jpg", f + "/new.jpg", false},
        {"encrypted preview, answer differs in case", TargetRow::CopyFromEncryptedPreview,
         f + "/img_7.jpg", photo, ".jpg", f + "/img_7.jpg", false},
    };
    for (const auto& c : cases) {
        // The result has to outlive the checks below: a sub-folder made for the target is there
        // while the result lives and goes with it at the end of each round.
        const ResolvedTarget resolved = resolveTarget(c.row, c.answer, c.required, c.proposal);
        EXPECT_EQ(resolved.target.native(), c.expectedTarget) << c.what;
        EXPECT_EQ(resolved.exists, c.exists) << c.what;
        // This is the folder of the answer, even where the target lies in a sub-folder of it.
        EXPECT_EQ(resolved.chosenFolder, folder.path()) << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(resolved.target.parent_path())) << c.what;
    }
    // Nothing was written into them: the sub-folders made went again with their targets.
    EXPECT_FALSE(std::filesystem::exists(folder / "Скопированное фото"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Скопированные файлы"));
}

TEST(TargetRules, AnythingAtTheTargetRefusesIt)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "Скопированное фото" / "folder.jpg");
    writeBytes(folder / "Скопированное фото" / "file.jpg", {1});
    // The link points at nothing, so a check that follows links would call the name free. The link
    // itself must count as taken.
    std::filesystem::create_symlink(folder / "nowhere", folder / "Скопированное фото" / "link.jpg");
    // Each result ends with its statement, yet the sub-folder must survive for the next name,
    // since it holds entries.
    for (const char* name : {"folder.jpg", "file.jpg", "link.jpg"})
        EXPECT_TRUE(resolveTarget(TargetRow::CopyPlain, folder / name, ".jpg").exists) << name;
    EXPECT_FALSE(resolveTarget(TargetRow::CopyPlain, folder / "free.jpg", ".jpg").exists);
}

// A failure to make the sub-folder arrives as an exception, not as a target that exists.
TEST(TargetRules, SubFolderThatCannotBeMadeRaisesTheSystemError)
{
    TempFolder folder;
    writeBytes(folder / "Дешифрованное фото", {1});  // a file took the sub-folder's name
    EXPECT_THROW(resolveTarget(TargetRow::ExportOne, folder / "a.jpg", ".jpg"), base::FileError);
    // /proc refuses new folders to everyone, root included, so this holds in CI too.
    EXPECT_THROW(resolveTarget(TargetRow::CopyPlain, "/proc/a.jpg", ".jpg"), base::FileError);
}

TEST(RememberedFolder, StartsInTheRememberedFolderWhileItExists)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "chosen");
    const std::filesystem::path photo = "/photos/IMG_1.jpg";
    LastCopyFolder last;
    // With nothing remembered, the photo's own folder is used. It is taken from the path alone, as
    // the test creates no such folder.
    EXPECT_EQ(last.startFolder(photo), "/photos");
    last.remember(folder / "chosen");
    EXPECT_EQ(last.startFolder(photo), folder / "chosen");
    // A remembered folder may vanish between two copies, so its existence is checked at each call
    // and not just when it is remembered.
    std::filesystem::remove(folder / "chosen");
    EXPECT_EQ(last.startFolder(photo), "/photos");
    last.forget();
    EXPECT_TRUE(last.folder().empty());
}

}  // namespace
}  // namespace umbravue::fileops
