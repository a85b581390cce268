/*
 * Runs the copy, move, delete and existence commands against real files in a fresh temporary
 * folder and checks both the returned outcome and what is left on disk. Expected refusals, a
 * missing source or a taken target, come back as an Outcome, while failures of the system arrive
 * as a thrown base::FileError. After a refusal or a failure the tests read the files back or list
 * the folder, so a lost source, a replaced target or a leftover part of a copy would show.
 * Disk-full cases hold a FailWritesAfter object in an inner block, so the simulated fault ends
 * before the checks that follow. Tests that depend on denied permissions or on a second file
 * system skip themselves where the machine cannot provide them.
 */
#include "fileops/FileCommands.h"

#include "FileopsTestSupport.h"
#include "base/FileError.h"
#include "base/SafeOutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace umbravue::fileops {
namespace {

using namespace testing;

// Names users give their photos: spaces, both quotes, a line break, Cyrillic.
const char* const awkwardNames[] = {"IMG 7 copy.jpg", "it's \"best\".jpg", "line\nbreak.jpg",
                                    "Отпуск 2024.jpg"};

TEST(CopyPhoto, CopiesTheBytesWholeInPieces)
{
    TempFolder folder;
    // The sizes sit on and around the piece boundary: nothing to copy, one piece short by a byte,
    // exactly full, over by a byte, and five full pieces with a 7-byte tail.
    const std::size_t sizes[] = {
        0, 1, CopyPieceBytes - 1, CopyPieceBytes, CopyPieceBytes + 1, 5 * CopyPieceBytes + 7};
    int seed = 0;
    for (const std::size_t size : sizes) {
        for (const char* name : awkwardNames) {
            const Bytes bytes = patternBytes(size, static_cast<std::uint32_t>(++seed));
            const auto source = folder / name;
            // The running seed goes into the name, so the 24 copies (6 sizes by 4 names) get
            // distinct targets and none is refused as already existing. The source names do
            // repeat, and writeBytes overwrites them for each size.
            const auto target = folder / ("copy " + std::to_string(seed) + " " + name);
            writeBytes(source, bytes);
            ASSERT_EQ(copyPhoto(source, target), Outcome::Done) << name;
            EXPECT_EQ(readBytes(target), bytes) << size << " " << name;
            EXPECT_EQ(readBytes(source), bytes);
        }
    }
}

TEST(CopyPhoto, RefusesWhatItMustNotDo)
{
    TempFolder folder;
    const Bytes photo = patternBytes(100), other = patternBytes(50, 2);
    writeBytes(folder / "photo.jpg", photo);
    writeBytes(folder / "taken.jpg", other);
    // A folder with a photo's name serves twice below, first as a taken target and then as a
    // source that cannot be copied.
    std::filesystem::create_directory(folder / "folder.jpg");

    EXPECT_EQ(copyPhoto(folder / "gone.jpg", folder / "new.jpg"), Outcome::NoFile);
    EXPECT_EQ(copyPhoto(folder / "photo.jpg", folder / "taken.jpg"), Outcome::TargetExists);
    EXPECT_EQ(readBytes(folder / "taken.jpg"), other);
    EXPECT_EQ(copyPhoto(folder / "photo.jpg", folder / "folder.jpg"), Outcome::TargetExists);
    EXPECT_THROW(copyPhoto(folder / "folder.jpg", folder / "new.jpg"),
                 base::FileError);  // no file to read
    // The parent folder of the target does not exist, and a copy is expected to fail rather than
    // create it.
    EXPECT_THROW(copyPhoto(folder / "photo.jpg", folder / "missing" / "new.jpg"), base::FileError);
    EXPECT_THROW(copyPhoto(folder / "photo.jpg", "/proc/new.jpg"),
                 base::FileError);  // read-only for root too
    // The listing includes temporary files, so it proves that none of the refused calls left
    // new.jpg or a partial file behind.
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"folder.jpg", "photo.jpg", "taken.jpg"}));
}

TEST(CopyPhoto, UnreadableSourceRaisesTheSystemError)
{
    // Root bypasses the permission bits, so the copy would succeed and the expectation below would
    // fail.
    if (runningAsRoot()) GTEST_SKIP() << "root reads files without read permission";
    TempFolder folder;
    writeBytes(folder / "secret.jpg", patternBytes(10));
    std::filesystem::permissions(folder / "secret.jpg", std::filesystem::perms::none);
    EXPECT_THROW(copyPhoto(folder / "secret.jpg", folder / "copy.jpg"), base::FileError);
    EXPECT_FALSE(std::filesystem::exists(folder / "copy.jpg"));
}

TEST(CopyPhoto, FullDiskLeavesNothingBehind)
{
    TempFolder folder;
    writeBytes(folder / "photo.jpg", patternBytes(3 * CopyPieceBytes));
    {
        // The count lies past the first of three pieces, so the failure comes when part of the
        // copy is already written and there is something to tidy up.
        base::seams::FailWritesAfter diskFull(CopyPieceBytes + 100);
        EXPECT_THROW(copyPhoto(folder / "photo.jpg", folder / "copy.jpg"), base::FileError);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"photo.jpg"});
}

TEST(MovePhoto, RenamesWithoutReplacing)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "there");
    for (const char* name : awkwardNames) {
        const Bytes bytes = patternBytes(40);
        writeBytes(folder / name, bytes);
        // The target folder differs but the name stays the same, so each awkward name passes
        // through both sides of the rename.
        ASSERT_EQ(movePhoto(folder / name, folder / "there" / name), Outcome::Done) << name;
        EXPECT_FALSE(std::filesystem::exists(folder / name));
        EXPECT_EQ(readBytes(folder / "there" / name), bytes);
    }
    writeBytes(folder / "a.zelt", {1});
    writeBytes(folder / "b.zelt", {2});
    // The two files hold different bytes, so the reads below tell a refused move from one that
    // replaced b.zelt or emptied a.zelt.
    EXPECT_EQ(movePhoto(folder / "a.zelt", folder / "b.zelt"), Outcome::TargetExists);
    EXPECT_EQ(movePhoto(folder / "a.zelt", folder / "a.zelt"),
              Outcome::TargetExists);  // onto itself
    EXPECT_EQ(readBytes(folder / "a.zelt"), Bytes{1});
    EXPECT_EQ(readBytes(folder / "b.zelt"), Bytes{2});
    EXPECT_EQ(movePhoto(folder / "gone.zelt", folder / "c.zelt"), Outcome::NoFile);
    EXPECT_THROW(movePhoto(folder / "a.zelt", folder / "missing" / "a.zelt"), base::FileError);
}

TEST(MovePhoto, RefusedMoveRaisesTheSystemMessage)
{
    if (runningAsRoot()) GTEST_SKIP() << "root may change read-only folders";
    TempFolder folder;
    std::filesystem::create_directory(folder / "locked");
    writeBytes(folder / "locked" / "a.jpg", {1});
    // Without write permission on the folder its entries cannot be renamed away, while read and
    // execute still let the file be found. The refusal therefore comes from the move itself and
    // not from a missing source. TempFolder restores the permission when it cleans up.
    std::filesystem::permissions(folder / "locked", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec);
    try {
        movePhoto(folder / "locked" / "a.jpg", folder / "a.jpg");
        ADD_FAILURE() << "the move was not refused";
    } catch (const base::FileError& error) {
        // Comparing with std::errc matches the meaning of the code, so the test does not depend on
        // which error category carries it.
        EXPECT_EQ(error.code(), std::errc::permission_denied);
        EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "locked" / "a.jpg"));
}

TEST(MovePhoto, OntoAnotherFileSystemCopiesThenRemoves)
{
    struct stat temp {
    }, shm{};
    // A rename cannot cross file systems, so the copy-and-remove path runs only when the device
    // numbers differ. If /dev/shm shared the device with the temporary folder, a plain rename
    // would succeed and this test would prove nothing.
    if (::stat(std::filesystem::temp_directory_path().c_str(), &temp) != 0 ||
        ::stat("/dev/shm", &shm) != 0 || temp.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system (/dev/shm) beside the temporary folder";
    TempFolder here, there("/dev/shm");
    // Three full pieces and a 5-byte tail make the fallback go through several pieces and a short
    // last one.
    const Bytes bytes = patternBytes(3 * CopyPieceBytes + 5);
    writeBytes(here / "Отпуск.jpg", bytes);
    ASSERT_EQ(movePhoto(here / "Отпуск.jpg", there / "Отпуск.jpg"), Outcome::Done);
    EXPECT_EQ(readBytes(there / "Отпуск.jpg"), bytes);
    EXPECT_FALSE(std::filesystem::exists(here / "Отпуск.jpg"));

    // A full disk on the other side keeps the source and leaves no part of the copy.
    writeBytes(here / "b.jpg", bytes);
    {
        base::seams::FailWritesAfter diskFull(100);
        EXPECT_THROW(movePhoto(here / "b.jpg", there / "b.jpg"), base::FileError);
    }
    // The source may be removed only after the whole copy has succeeded, so a failed write must
    // leave it complete.
    EXPECT_EQ(readBytes(here / "b.jpg"), bytes);
    EXPECT_EQ(namesIn(there.path()), std::vector<std::string>{"Отпуск.jpg"});

    // A target that exists over there is never replaced.
    writeBytes(there / "b.jpg", {9});
    // The refusal has to hold for the copying path too, where no single rename guards the target,
    // and it must also keep the source.
    EXPECT_EQ(movePhoto(here / "b.jpg", there / "b.jpg"), Outcome::TargetExists);
    EXPECT_EQ(readBytes(there / "b.jpg"), Bytes{9});
    EXPECT_EQ(readBytes(here / "b.jpg"), bytes);
}

TEST(DeletePhoto, DeletesOrReportsTheMissingFile)
{
    TempFolder folder;
    writeBytes(folder / "Отпуск 2024.jpg", {1});
    EXPECT_TRUE(photoFileExists(folder / "Отпуск 2024.jpg"));
    EXPECT_EQ(deletePhoto(folder / "Отпуск 2024.jpg"), Outcome::Done);
    EXPECT_FALSE(photoFileExists(folder / "Отпуск 2024.jpg"));
    // A second delete of the same path is an ordinary outcome and not an exception, because the
    // file may disappear between the user's choice and the command.
    EXPECT_EQ(deletePhoto(folder / "Отпуск 2024.jpg"), Outcome::NoFile);  // vanished meanwhile
    // The system refuses: procfs entries cannot be removed, not even by root.
    EXPECT_THROW(deletePhoto("/proc/self/status"), base::FileError);
}

TEST(PhotoFileExists, OnlyRegularFilesCount)
{
    TempFolder folder;
    writeBytes(folder / "a.zelt", {1});
    std::filesystem::create_directory(folder / "album.zelt");
    std::filesystem::create_symlink(folder / "a.zelt", folder / "link.zelt");
    std::filesystem::create_symlink(folder / "gone.zelt", folder / "dangling.zelt");
    // Links are judged by what they lead to: link.zelt reaches a regular file and counts, while
    // dangling.zelt points at a name that was not created and does not.
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"a.zelt", true},         {"album.zelt", false}, {"link.zelt", true},
        {"dangling.zelt", false}, {"gone.zelt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(photoFileExists(folder / c.name), c.exists) << c.name;
    EXPECT_FALSE(photoFileExists(""));
}

}  // namespace
}  // namespace umbravue::fileops
