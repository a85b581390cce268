#include "fileops/FileMessages.h"
#include "FileopsTestSupport.h"
#include "base/FileError.h"
#include "cipher/CipherFault.h"
#include "cipher/CodeTextFile.h"
#include "fileops/DecryptedExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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
        {{p, cipher::CipherFault::PhotoDamaged}, "/photos/IMG_7.zelt: файл повреждён"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text);
    EXPECT_EQ(errorText(UndecodablePhoto(p, "Файл пуст")), "/photos/IMG_7.zelt: Файл пуст");
    EXPECT_EQ(errorText(std::runtime_error("other")), "other");
    // The standard library's errors speak English: said in the program's words.
    EXPECT_EQ(errorText(std::bad_alloc()), "Не хватает памяти.");
    EXPECT_EQ(errorText(std::filesystem::filesystem_error(
                  "directory iterator cannot open directory", p,
                  std::make_error_code(std::errc::permission_denied))),
              "/photos/IMG_7.zelt: Нет прав доступа");
}

TEST(FileMessages, CommonSystemErrorsReadInRussianWhileTheCompanionKeepsEnglish)
{
    const std::filesystem::path p = "/photos/IMG_7.zelt";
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
    };
    for (const auto& c : cases) {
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

// Starts with a Cyrillic letter and holds no word of small Latin letters (the system's English).
bool readsInRussian(const std::string& text)
{
    static const std::regex latinWord("[a-z]{2,}");
    const auto first = static_cast<unsigned char>(text.empty() ? 0 : text.front());
    return (first == 0xD0 || first == 0xD1) && !std::regex_search(text, latinWord);
}

// The reason errorText gives for a system error, without the path.
std::string reasonFor(int error)
{
    const std::string prefix = "/photos/IMG_7.zelt: ";
    const std::string text = errorText(
        base::FileError("/photos/IMG_7.zelt", std::error_code(error, std::generic_category())));
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    return text.substr(std::min(prefix.size(), text.size()));
}

// A Russian locale of its own in `folder` (LOCPATH), when the machine can make one and has
// the C library's Russian messages.
bool makeRussianLocale(const std::filesystem::path& folder)
{
    if (!std::filesystem::exists("/usr/share/i18n/locales/ru_RU") ||
        !std::filesystem::exists("/usr/share/locale/ru/LC_MESSAGES/libc.mo"))
        return false;
    const std::string command =
        "localedef -i ru_RU -f UTF-8 '" + (folder / "ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The reasons for two errors as a child process finds them with LOCPATH at `locales`.
std::pair<std::string, std::string> reasonsWithLocalePath(const std::filesystem::path& locales,
                                                          int first, int second)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::setenv("LOCPATH", locales.c_str(), 1);
        const std::string both = reasonFor(first) + '\n' + reasonFor(second);
        const ssize_t written = ::write(pipe[1], both.data(), both.size());
        ::_exit(written == ssize_t(both.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string both;
    char piece[256];
    for (ssize_t got; (got = ::read(pipe[0], piece, sizeof piece)) > 0;)
        both.append(piece, std::size_t(got));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    const std::size_t split = both.find('\n');
    if (split == std::string::npos) return {};
    return {both.substr(0, split), both.substr(split + 1)};
}

// Errors outside the program's own table read in Russian too: the system's words in a Russian
// locale where one is installed, else a Russian text with the error's number.
TEST(FileMessages, RarerSystemErrorsReadInRussianToo)
{
    const int rare[] = {EFBIG,      ETIMEDOUT, ENXIO, ETXTBSY, EMLINK, EOVERFLOW,
                        ECONNRESET, ESTALE,    ELOOP, 4000 /* no error the system knows */};
    for (const int error : rare) {
        const std::string reason = reasonFor(error);
        EXPECT_TRUE(readsInRussian(reason)) << error << ": " << reason;
    }

    const testing::TempFolder locales;
    if (!makeRussianLocale(locales.path())) {
        // Without any Russian locale the number is told.
        if (!std::filesystem::exists("/usr/lib/locale/ru_RU.utf8"))
            EXPECT_NE(reasonFor(EFBIG).find(std::to_string(EFBIG)), std::string::npos);
        GTEST_SKIP() << "no Russian locale can be made here (localedef, ru_RU, libc-l10n)";
    }
    // In a child process of its own: glibc keeps (and never frees) the LOCPATH it was given.
    const auto [tooLarge, unknown] = reasonsWithLocalePath(locales.path(), EFBIG, 4000);
    // The system's own Russian words, not the text with the number.
    EXPECT_TRUE(readsInRussian(tooLarge)) << tooLarge;
    EXPECT_EQ(tooLarge.find(std::to_string(EFBIG)), std::string::npos) << tooLarge;
    EXPECT_TRUE(readsInRussian(unknown)) << unknown;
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
