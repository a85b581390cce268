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
inline constexpr const char* ZeroFactorMessage = "Число ровно нулю";
// A current photo the viewer could not read has no size to scale from.
inline constexpr const char* UnknownSizeMessage =
    "Размер фото неизвестен: фото не удалось прочитать.";

// "Этот файл не преобразуются в формат" + "png" + "типа", joined as they stand.
QString notConvertedMessage(const QString& canonical);
// "Эти файлы не преобразуются в формат" + "png" + "типа".
QString noneConvertedMessage(const QString& canonical);

// A typed text that is no number: "«12a» — не целое число." / "… — не число."
QString notWholeNumberMessage(const QString& text);
QString notNumberMessage(const QString& text);

// One message for the photos a run could not write: each photo's file name and the reason,
// the first MaxListedFailures of them and how many more. Empty when nothing failed.
inline constexpr int MaxListedFailures = 15;
QString failuresMessage(const std::vector<FileFailure>& failures);

}  // namespace umbravue::tools
