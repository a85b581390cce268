#pragma once
// The texts the windows show for the outcomes of the file commands.
#include <string_view>

namespace umbravue::fileops {

// Between the two sentences: a line feed, then a carriage return.
inline constexpr std::string_view TargetExistsMessage =
    "Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.";
inline constexpr std::string_view NoFileMessage = "Нет файла.";
inline constexpr std::string_view DamagedPhotoMessage = "Файл повреждён.";

// How a command on one photo ended. Failures of the file system are not outcomes: they are
// thrown as base::FileError, whose text is the system's message, and shown by the
// application's general error box.
enum class Outcome {
    Done,
    NoFile,        // the photo's file is gone: "Нет файла."
    TargetExists,  // a file or folder has the target's name: nothing written, moved or remembered
    Damaged,    // an encrypted photo whose header no writer makes: "Файл повреждён."
    WrongCode,  // encrypted with another code: nothing written, nothing shown
};

// The message box text for an outcome; empty where nothing is shown.
std::string_view messageFor(Outcome outcome);

}  // namespace umbravue::fileops
