// A command that cannot write its first file (a file too large for the system's limit, as
// on a full disk) leaves no folder it made; a folder that was there before stays.
#include "../FileSizeLimit.h"
#include "FileopsTestSupport.h"
#include "base/FileError.h"
#include "base/Folders.h"
#include "browse/PhotoFolderScan.h"
#include "cipher/BatchEncryption.h"
#include "cipher/EncryptedPhotoFile.h"
#include "fileops/DecryptedExport.h"
#include "fileops/FileCommands.h"
#include "fileops/TargetRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace umbravue::fileops {
namespace {

using namespace testing;

using umbravue::testing::TinyFileSizeLimit;

// Runs each command once with its folder missing and once with it already there, under a limit
// that refuses the first write. In both rounds the command must fail, and afterwards the folder
// must exist only if it did before.
TEST(LeftoverFolders, ACommandThatWritesNothingLeavesNoFolderItMade)
{
    TempFolder photos, sources, place;
    const cipher::KeyTables keys = keysFor(u"мой код");
    const auto photo = photos / "a.zelt";
    writeBytes(sources / "a.jpg", photoBytes("jpeg"));
    cipher::encryptPhotoFile(keys, sources / "a.jpg", photo, ".jpg");
    browse::PhotoList list;
    browse::scanPhotoFolder(list, photos.path(), browse::ViewerKind::Main);
    // With an empty list the export of all photos would have nothing to write and so nothing to
    // fail on.
    ASSERT_EQ(list.count(), 1);

    const struct {
        const char* command;
        std::string_view folder;
        std::function<void()> run;  // runs under the limit
    } commands[] = {
        {"copy", CopiedPhotoFolder,
         [&] {
             // The test puts no file at place / "a.jpg"; the path says beside which photo the
             // command's folder goes.
             const ResolvedTarget target =
                 resolveTarget(TargetRow::CopyPlain, place / "a.jpg", ".jpg");
             copyPhoto(sources / "a.jpg", target.target);
         }},
        {"decrypted copy", cipher::DecryptedFolderName,
         [&] {
             const ResolvedTarget target =
                 resolveTarget(TargetRow::ExportOne, place / "a.jpg", ".jpg");
             writePlainCopy(keys, photo, target.target);
         }},
        {"all decrypted", cipher::DecryptedFolderName,
         [&] {
             // The folder object outlives the export, so its destructor runs after the failed
             // write and can take the empty folder away.
             const base::OutputFolder folder = exportFolderFor(place / "a.jpg", ".jpg");
             exportAllPhotos(keys, list, folder.path(), {});
         }},
        {"encryption", cipher::EncryptedFolderName,
         [&] {
             cipher::encryptBatch(keys, {{sources / "a.jpg"}, false, place / "a.jpg"}, {},
                                  browse::photoFolderSource());
         }},
    };
    for (const auto& c : commands) {
        for (const bool existedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.command) + (existedBefore ? ", folder there" : ""));
            const auto folder = base::joinPath(place.path(), c.folder);
            if (existedBefore) std::filesystem::create_directory(folder);
            bool failed = false;
            {
                // The limit ends with this block, so the checks and the clean-up below run without
                // it.
                const TinyFileSizeLimit full;
                try {
                    c.run();
                } catch (const base::FileError& error) {
                    // Only the limit's own error counts; a command that ends without an error, or
                    // with another FileError, leaves failed false.
                    failed = error.code() == std::errc::file_too_large;
                }
            }
            EXPECT_TRUE(failed);  // the system's refusal ends the command
            EXPECT_EQ(std::filesystem::exists(folder), existedBefore);
            if (existedBefore) EXPECT_TRUE(namesIn(folder).empty());
            // Two commands share DecryptedFolderName, so a folder left from one round would spoil
            // the other's missing-folder case.
            std::filesystem::remove_all(folder);
        }
    }
}

// The companion makes the output folder with its parents: every level it made goes again.
TEST(LeftoverFolders, AFolderMadeWithItsParentsGoesLevelByLevel)
{
    TempFolder place;
    std::filesystem::create_directory(place / "kept");
    {
        // At the end of this block b goes and then a, both empty; kept was there before and stays.
        const base::OutputFolder made = base::OutputFolder::withParents(place / "kept" / "a" / "b");
        EXPECT_TRUE(std::filesystem::is_directory(made.path()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(place / "kept"));
    EXPECT_FALSE(std::filesystem::exists(place / "kept" / "a"));
    {
        // A file in b keeps b, and with it a, when the object goes.
        const base::OutputFolder made = base::OutputFolder::withParents(place / "kept" / "a" / "b");
        writeBytes(made.path() / "photo.jpg", {1, 2, 3});
    }
    EXPECT_EQ(namesIn(place / "kept" / "a" / "b"), std::vector<std::string>{"photo.jpg"});
    // A plain file where the folder should be is an error, not something to replace.
    writeBytes(place / "file", {1});
    EXPECT_THROW(base::OutputFolder::withParents(place / "file"), base::FileError);
}

}  // namespace
}  // namespace umbravue::fileops
