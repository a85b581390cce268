#include "fileops/FileMessages.h"
#include "FileopsTestSupport.h"
#include "base/FileError.h"
#include "cipher/CipherFault.h"
#include "cipher/CodeTextFile.h"
#include "fileops/DecryptedExport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace umbravue::fileops {
namespace {

TEST(FileMessages, ErrorsReadAsPathAndReasonInTheProgramsWords)
{
    const std::filesystem::path p = "/photos/IMG_7.zelt";
    const struct {
        base::FileError error;
        std::string text;
    } cases[] = {
        {{p, base::FileFault::NotRegularFile}, "/photos/IMG_7.zelt: это не обычный файл"},
        {{p, base::FileFault::ChangedWhileRead},
         "/photos/IMG_7.zelt: файл изменился во время чтения"},
        {{p, base::FileFault::AlreadyClosed}, "/photos/IMG_7.zelt: файл уже закрыт"},
        {{p, cipher::CipherFault::PhotoTooLargeForMemory},
         "/photos/IMG_7.zelt: фото не помещается в памяти"},
        {{p, cipher::CipherFault::CodeFileTooLarge}, "/photos/IMG_7.zelt: файл кода слишком велик"},
        {{p, std::make_error_code(std::errc::permission_denied)},
         "/photos/IMG_7.zelt: " + std::generic_category().message(EACCES)},
    };
    for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text);
    EXPECT_EQ(errorText(UndecodablePhoto(p, "Файл пуст")), "/photos/IMG_7.zelt: Файл пуст");
    EXPECT_EQ(errorText(std::runtime_error("other")), "other");
}

TEST(FileMessages, CodeFileFaultsReachTheWindowInItsWords)
{
    const testing::TempFolder folder;
    const auto big = folder / "big.txt";
    std::ofstream(big).close();
    std::filesystem::resize_file(big, cipher::MaxCodeFileBytes + 1);  // sparse: costs no disk
    const struct {
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {folder.path(), "это не обычный файл"},
        {big, "файл кода слишком велик"},
    };
    for (const auto& c : cases) {
        try {
            cipher::loadCodeTextFile(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const base::FileError& error) {
            EXPECT_EQ(errorText(error), c.path.string() + ": " + c.reason);
        }
    }
}

TEST(FileMessages, OnlyTheOnePhotoEncryptionOutcomesHaveAMessage)
{
    EXPECT_EQ(messageFor(cipher::BatchOutcome::SourceMissing),
              "Файла с этим именем в этой папке нет.");
    EXPECT_EQ(messageFor(cipher::BatchOutcome::TargetExists), TargetExistsMessage);
    EXPECT_EQ(messageFor(cipher::BatchOutcome::Finished), "");
    EXPECT_EQ(messageFor(cipher::BatchOutcome::Stopped), "");
}

}  // namespace
}  // namespace umbravue::fileops
