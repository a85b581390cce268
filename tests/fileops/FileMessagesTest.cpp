/*
 * Checks the Russian text shown for file errors, and that what() keeps the system's English for
 * the same error. The errors are mostly built by hand from a path and a fault or errno value, and
 * the expected text is the path, a colon and the reason. One test instead provokes real faults
 * through loadCodeTextFile, which ties the wording to errors as they are actually thrown. The last
 * test covers the messages chosen by batch outcome, where some outcomes give an empty text.
 */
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
    // The faults come from two enumerations, one in base and one in cipher, and both must be
    // worded through the same errorText call.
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
        {{p, cipher::CipherFault::PhotoDamaged}, "/photos/IMG_7.zelt: файл повреждён"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text);
    // UndecodablePhoto brings its own reason, which is placed after the path as it is. An
    // exception that is not a file error has no path to add, so its what() text passes through
    // alone.
    EXPECT_EQ(errorText(UndecodablePhoto(p, "Файл пуст")), "/photos/IMG_7.zelt: Файл пуст");
    EXPECT_EQ(errorText(std::runtime_error("other")), "other");
}

TEST(FileMessages, CommonSystemErrorsReadInRussianWhileTheCompanionKeepsEnglish)
{
    const std::filesystem::path p = "/photos/IMG_7.zelt";
    // EMFILE and ENFILE are the limits of the process and of the whole system; they share one text
    // because the difference does not help the user.
    const struct {
        int error;
        std::string reason;
    } cases[] = {
        {ENOSPC, "Нет места на диске"},
        {EDQUOT, "Превышена дисковая квота"},
        {EROFS, "Диск доступен только для чтения"},
        {EACCES, "Нет прав доступа"},
        {EPERM, "Действие не разрешено"},
        {ENOENT, "Нет такого файла или папки"},
        {EEXIST, "Файл или папка с таким именем уже существует"},
        {EIO, "Ошибка чтения или записи на диске"},
        {ENAMETOOLONG, "Слишком длинное имя файла"},
        {EMFILE, "Открыто слишком много файлов"},
        {ENFILE, "Открыто слишком много файлов"},
        {EXDEV, "Нельзя перенести на другой диск за один шаг"},
        {ENOTDIR, "Часть пути не является папкой"},
        {EISDIR, "Это папка, а не файл"},
        {ENOTEMPTY, "Папка не пуста"},
        // A rare error keeps the system's own words.
        {ETIMEDOUT, std::generic_category().message(ETIMEDOUT)},
    };
    for (const auto& c : cases) {
        // The same errno value can arrive under either category, depending on which call reported
        // it, so the translation must not hang on one of them.
        for (const std::error_category* category :
             {&std::generic_category(), &std::system_category()}) {
            const base::FileError error(p, std::error_code(c.error, *category));
            EXPECT_EQ(errorText(error), "/photos/IMG_7.zelt: " + c.reason) << c.error;
            // what() is the companion's text: the system's English, untouched.
            EXPECT_EQ(std::string(error.what()),
                      "/photos/IMG_7.zelt: " + std::generic_category().message(c.error));
        }
    }
}

TEST(FileMessages, CodeFileFaultsReachTheWindowInItsWords)
{
    const testing::TempFolder folder;
    const auto big = folder / "big.txt";
    // Opening and closing the stream creates an empty file, which resize_file needs because it
    // does not create one.
    std::ofstream(big).close();
    std::filesystem::resize_file(big, cipher::MaxCodeFileBytes + 1);  // sparse: costs no disk
    const struct {
        // The folder itself serves as the first path, since a directory is the simplest thing that
        // is not a regular file.
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {folder.path(), "это не обычный файл"},
        {big, "файл кода слишком велик"},
    };
    for (const auto& c : cases) {
        try {
            cipher::loadCodeTextFile(c.path);
            // Without this line a load that wrongly succeeded would skip the catch block and the
            // case would pass unchecked.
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
    // A finished or stopped run yields an empty text, so a caller can take emptiness to mean there
    // is nothing to report.
    EXPECT_EQ(messageFor(cipher::BatchOutcome::Finished), "");
    EXPECT_EQ(messageFor(cipher::BatchOutcome::Stopped), "");
}

}  // namespace
}  // namespace umbravue::fileops
