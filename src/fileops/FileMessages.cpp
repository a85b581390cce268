/*
 * Turns outcomes and exceptions into the Russian text the windows show. Fixed sentences come back
 * as views of string literals, valid for the whole program, while texts holding a path, a name or
 * a count are built as new strings. Errors pass through errorText, which finds the exception's
 * type and leaves the wording of an error code to reasonText. The end text of a long run is put
 * together from one line per file. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "fileops/FileMessages.h"

#include "base/FileError.h"
#include "base/SystemErrorWords.h"
#include "cipher/CipherFault.h"

#include <algorithm>
#include <new>

namespace umbravue::fileops {

namespace {

std::string reasonText(std::error_code code)
{
    // The category is compared before the value is cast, since the same number means different
    // things in different categories. A value that no case names leaves the switch and ends at the
    // category's own message below.
    if (code.category() == base::fileFaultCategory()) {
        switch (static_cast<base::FileFault>(code.value())) {
        case base::FileFault::NotRegularFile:
            return "это не обычный файл";
        case base::FileFault::ChangedWhileRead:
            return "файл изменился во время чтения";
        case base::FileFault::AlreadyClosed:
            return "файл уже закрыт";
        }
    } else if (code.category() == cipher::cipherFaultCategory()) {
        switch (static_cast<cipher::CipherFault>(code.value())) {
        case cipher::CipherFault::PhotoTooLargeForMemory:
            return "фото не помещается в памяти";
        case cipher::CipherFault::CodeFileTooLarge:
            return "файл кода слишком велик";
        case cipher::CipherFault::PhotoDamaged:
            return "файл повреждён";
        }
    }
    // On this system both the generic and the system category carry errno values.
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return base::systemErrorWords(code.value());
    return code.message();  // another module's category: its own words
}

}  // namespace

std::string_view formatMarkOf(cipher::PhotoFormat format)
{
    return format == cipher::PhotoFormat::Sealed ? std::string_view() : OlderFormatMark;
}

std::string_view messageFor(Outcome outcome)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // outcome added later without a text; until then it would give an empty view, which callers
    // take as nothing to show.
    switch (outcome) {
    case Outcome::NoFile:
        return NoFileMessage;
    case Outcome::TargetExists:
        return TargetExistsMessage;
    case Outcome::Damaged:
        return DamagedPhotoMessage;
    case Outcome::NotAuthenticated:
        return NotAuthenticatedMessage;
    case Outcome::WrongCode:
        return OtherCodeMessage;
    case Outcome::Done:
        break;
    }
    return {};
}

std::string_view passedOverText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoFile:
        return GonePassedOver;
    case Outcome::Damaged:
        return "пропущено: файл повреждён";
    case Outcome::WrongCode:
        return "пропущено: зашифровано другим кодом";
    case Outcome::NotAuthenticated:
        return "пропущено: подлинность не проверена";
    case Outcome::Done:
    case Outcome::TargetExists:
        break;
    }
    return {};
}

std::string_view messageFor(cipher::BatchOutcome outcome)
{
    switch (outcome) {
    case cipher::BatchOutcome::SourceMissing:
        return NoSuchSourceMessage;
    case cipher::BatchOutcome::TargetExists:
        return TargetExistsMessage;
    case cipher::BatchOutcome::Finished:
    case cipher::BatchOutcome::Stopped:
        break;
    }
    return {};
}

std::string errorText(const std::exception& error)
{
    if (const auto* fileError = dynamic_cast<const base::FileError*>(&error))
        return fileError->path().string() + ": " + reasonText(fileError->code());
    // The standard library's own errors say it in English.
    if (const auto* fileSystem = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return fileSystem->path1().string() + ": " + reasonText(fileSystem->code());
    // Caught by type because what() of a failed allocation is the library's own wording, not
    // Russian.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return std::string(NoMemoryMessage);
    return error.what();  // the program's own errors, in Russian
}

std::string unwrittenFileLine(const UnwrittenFile& file)
{
    // Only the last part of the path is told: "/photos/a.jpg" reads "a.jpg — " and the reason.
    return file.source.filename().string() + " — " + file.why;
}

std::string unwrittenFilesText(const std::vector<UnwrittenFile>& files)
{
    if (files.empty()) return {};
    std::string text = "Не записано файлов: " + std::to_string(files.size());
    // The template argument is needed because MaxListedFiles is an int and the size is not. With
    // 20 files, 15 lines follow the count and the tail says 5 more; with exactly 15 there is no
    // tail.
    const std::size_t listed = std::min<std::size_t>(files.size(), MaxListedFiles);
    for (std::size_t i = 0; i < listed; ++i) text += "\n" + unwrittenFileLine(files[i]);
    if (files.size() > listed) text += "\nи ещё " + std::to_string(files.size() - listed);
    return text;
}

std::string cutByLockText(CutRun run, std::size_t written)
{
    const char* what = run == CutRun::Encryption ? "Шифрование" : "Дешифрование";
    return std::string(what) +
           " остановлено блокировкой. Записано файлов: " + std::to_string(written) + ".";
}

}  // namespace umbravue::fileops
