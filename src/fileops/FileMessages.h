#pragma once
// The texts the windows show for the outcomes of the file commands and of encryption, and
// for the errors the modules below raise: made here, in one place, from the modules' facts.
#include "cipher/BatchEncryption.h"

#include <exception>
#include <string>
#include <string_view>

namespace umbravue::fileops {

// Between the two sentences: a line feed, then a carriage return.
inline constexpr std::string_view TargetExistsMessage =
    "Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.";
inline constexpr std::string_view NoFileMessage = "Нет файла.";
inline constexpr std::string_view DamagedPhotoMessage = "Файл повреждён.";
inline constexpr std::string_view NoSuchSourceMessage = "Файла с этим именем в этой папке нет.";

// How a command on one photo ended. Failures of the file system are not outcomes: they are
// thrown as base::FileError, which carries the system's error code, and shown by the
// application's general error box in the words errorText gives them.
enum class Outcome {
    Done,
    NoFile,        // the photo's file is gone: "Нет файла."
    TargetExists,  // a file or folder has the target's name: nothing written, moved or remembered
    Damaged,    // an encrypted photo whose header no writer makes: "Файл повреждён."
    WrongCode,  // encrypted with another code: nothing written, nothing shown
};

// The message box text for an outcome; empty where nothing is shown.
std::string_view messageFor(Outcome outcome);
// The same for an encryption run: the one-photo outcomes have their message.
std::string_view messageFor(cipher::BatchOutcome outcome);

// The text of the error box for an error a command raised. A base::FileError reads
// "path: reason", the reason in the program's words for its own faults and for the common
// errors of the system (no space, read-only disk, no access...), the system's message for the
// rarer ones; any other error its own text. The command-line companion does not come here:
// it keeps the system's English (FileError::what()).
std::string errorText(const std::exception& error);

}  // namespace umbravue::fileops
