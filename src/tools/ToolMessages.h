#pragma once
// The texts the tool windows show, made in one place from what the runs report.
#include "tools/FileResult.h"

#include <QString>

namespace umbravue::tools {

inline constexpr const char* DoneText = "ГОТОВО";
inline constexpr const char* FolderExistsMessage = "Папка с этим именем уже существует";
inline constexpr const char* NotScaledMessage = "Этот файл не масштабируется";
inline constexpr const char* NoneScaledMessage = "Эти файлы не масштабируются";
inline constexpr const char* TooSmallMessage = "Мал масштаб";
inline constexpr const char* TooLargeMessage = "Большой масштаб";
inline constexpr const char* ZeroFactorMessage = "Число равно нулю";
// A video among the photos of a run, as its line tells it, and a video as the one file.
inline constexpr const char* VideoPassedOver = "видео не обрабатывается";
inline constexpr const char* VideoNotProcessedMessage = "Видео не обрабатывается";
// A current photo the viewer could not read has no size to scale from.
inline constexpr const char* UnknownSizeMessage =
    "Размер фото неизвестен: фото не удалось прочитать.";

// "Этот файл не преобразуются в формат png типа": the format spaced off from the words.
QString notConvertedMessage(const QString& canonical);
// "Эти файлы не преобразуются в формат" + "png" + "типа".
QString noneConvertedMessage(const QString& canonical);

// A typed text that is no number: "«12a» — не целое число." / "… — не число."
QString notWholeNumberMessage(const QString& text);
QString notNumberMessage(const QString& text);

// Why a photo was passed over, as its line tells it: "пропущено: имя занято".
QString passedOverText(PassReason reason);

// The one end message of an all-photos run for the photos it took on and did not write:
// first those that failed with their reasons, then those passed over with why, each as
// "name — why", the first fileops::MaxListedFiles of them and how many more. Empty when
// every photo it took on was written.
QString unwrittenMessage(const RunReport& report);

// An all-photos run the user stopped with Ctrl: "Остановлено клавишей Ctrl. Записано
// файлов: 12", so that "ГОТОВО" is not taken for the end of the list.
QString stoppedMessage(int written);

// A one-photo run that failed: the tool's text, then "name — reason" on the next line.
QString oneFileFailureMessage(const QString& toolText, const FileFailure& failure);

}  // namespace umbravue::tools
