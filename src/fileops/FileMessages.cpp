#include "fileops/FileMessages.h"

#include "base/FileError.h"
#include "cipher/CipherFault.h"

#include <algorithm>
#include <cerrno>

namespace umbravue::fileops {

namespace {

// The system's errors users meet most, said in Russian; rarer ones keep the system's words.
// On this system both the generic and the system category carry errno values.
const char* systemReasonText(std::error_code code)
{
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return nullptr;
    switch (code.value()) {
    case ENOSPC:
        return "Нет места на диске";
    case EDQUOT:
        return "Превышена дисковая квота";
    case EROFS:
        return "Диск доступен только для чтения";
    case EACCES:
        return "Нет прав доступа";
    case EPERM:
        return "Действие не разрешено";
    case ENOENT:
        return "Нет такого файла или папки";
    case EEXIST:
        return "Файл или папка с таким именем уже существует";
    case EIO:
        return "Ошибка чтения или записи на диске";
    case ENAMETOOLONG:
        return "Слишком длинное имя файла";
    case EMFILE:
    case ENFILE:
        return "Открыто слишком много файлов";
    case EXDEV:
        return "Нельзя перенести на другой диск за один шаг";
    case ENOTDIR:
        return "Часть пути не является папкой";
    case EISDIR:
        return "Это папка, а не файл";
    case ENOTEMPTY:
        return "Папка не пуста";
    default:
        return nullptr;
    }
}

std::string reasonText(std::error_code code)
{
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
    if (const char* text = systemReasonText(code)) return text;
    return code.message();  // the system's own words
}

}  // namespace

std::string_view messageFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoFile:
        return NoFileMessage;
    case Outcome::TargetExists:
        return TargetExistsMessage;
    case Outcome::Damaged:
        return DamagedPhotoMessage;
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
    return error.what();
}

std::string unwrittenFileLine(const UnwrittenFile& file)
{
    return file.source.filename().string() + " — " + file.why;
}

std::string unwrittenFilesText(const std::vector<UnwrittenFile>& files)
{
    if (files.empty()) return {};
    std::string text = "Не записано файлов: " + std::to_string(files.size());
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
