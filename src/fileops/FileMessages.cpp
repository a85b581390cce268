#include "fileops/FileMessages.h"

#include "base/FileError.h"
#include "cipher/CipherFault.h"

namespace umbravue::fileops {

namespace {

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
        }
    }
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
    case Outcome::Done:
    case Outcome::WrongCode:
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

}  // namespace umbravue::fileops
