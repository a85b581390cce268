#pragma once
// The message box of a file command's outcome ("Нет файла.", an existing target, a damaged
// photo); outcomes without a message show nothing.
#include "fileops/FileMessages.h"

#include <QString>

class QWidget;

namespace umbravue::ui {

void showOutcome(QWidget* owner, fileops::Outcome outcome);

// fileops::formatMarkOf as the windows show it after a photo's name.
QString formatMark(cipher::PhotoFormat format);

}  // namespace umbravue::ui
