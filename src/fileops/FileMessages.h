#pragma once
// The texts the windows show for the outcomes of the file commands and of encryption, and
// for the errors the modules below raise: made here, in one place, from the modules' facts.
#include "cipher/BatchEncryption.h"
#include "cipher/PhotoFormat.h"

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace umbravue::fileops {

// Between the two sentences: a line feed, then a carriage return.
inline constexpr std::string_view TargetExistsMessage =
    "Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.";
inline constexpr std::string_view NoFileMessage = "Нет файла.";
inline constexpr std::string_view DamagedPhotoMessage = "Файл повреждён.";
inline constexpr std::string_view OtherCodeMessage = "Фото зашифровано другим кодом.";
inline constexpr std::string_view NoSuchSourceMessage = "Файла с этим именем в этой папке нет.";
inline constexpr std::string_view NoMemoryMessage = "Не хватает памяти.";
// Where only sealed photos are read, a photo of the older format is refused: it may be a
// forgery made without the code.
inline constexpr std::string_view NotAuthenticatedMessage =
    "Подлинность фото не проверена: это старый формат, а читаются только надёжные фото.";
// Added to the photo's name wherever a photo of the older format is shown or described.
inline constexpr std::string_view OlderFormatMark = " (старый формат, подлинность не проверена)";

// How a command on one photo ended. Failures of the file system are not outcomes: they are
// thrown as base::FileError, which carries the system's error code, and shown by the
// application's general error box in the words errorText gives them.
enum class Outcome {
    Done,
    NoFile,        // the photo's file is gone: "Нет файла."
    TargetExists,  // a file or folder has the target's name: nothing written, moved or remembered
    Damaged,  // an encrypted photo whose header no writer makes: "Файл повреждён."
    WrongCode,  // encrypted with another code: "Фото зашифровано другим кодом."
    NotAuthenticated,  // the older format where only sealed photos are read: nothing written
};

// What follows a photo's name where it is shown or described: OlderFormatMark for the older
// format, nothing for a sealed photo.
std::string_view formatMarkOf(cipher::PhotoFormat format);

// The message box text for an outcome; empty where nothing is shown.
std::string_view messageFor(Outcome outcome);
// The same for an encryption run: the one-photo outcomes have their message.
std::string_view messageFor(cipher::BatchOutcome outcome);

// The text of the error box for an error a command raised, always in Russian. A
// base::FileError, and a file system error of the standard library, read "path: reason": the
// reason in the program's words for its own faults and for the common errors of the system
// (no space, read-only disk, no access...), the system's Russian words for the rarer ones
// (base::systemErrorWords). A failed allocation reads NoMemoryMessage; any other error its
// own text. The command-line companion does not come here: it keeps the system's English
// (FileError::what()).
std::string errorText(const std::exception& error);

// A photo a run over many photos did not write, and why: the reason of a failure, or what
// passed it over.
struct UnwrittenFile {
    std::filesystem::path source;
    std::string why;
};
// Why a run passed over a photo whose file was gone by its turn.
inline constexpr std::string_view GonePassedOver = "пропущено: файла нет";
// Why a run over many photos passed one over, as its line tells it: GonePassedOver,
// "пропущено: файл повреждён", "пропущено: зашифровано другим кодом". Empty for Done and
// TargetExists, which a run does not list.
std::string_view passedOverText(Outcome outcome);

// "name — why": how a photo that was not written is told.
std::string unwrittenFileLine(const UnwrittenFile& file);
// The end message of a run that did not write every photo it took on: their number, then
// the line of each of the first MaxListedFiles and how many more there are. Empty when the
// list is.
inline constexpr int MaxListedFiles = 15;
std::string unwrittenFilesText(const std::vector<UnwrittenFile>& files);
// The message of a run the lock stopped, told when the code is entered again:
// "Шифрование остановлено блокировкой. Записано файлов: 3."
enum class CutRun { Encryption, Export };
std::string cutByLockText(CutRun run, std::size_t written);

}  // namespace umbravue::fileops
