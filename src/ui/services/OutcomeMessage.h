#pragma once
// The message box of a file command's outcome ("Нет файла.", an existing target, a damaged
// photo); outcomes without a message show nothing.
#include "fileops/FileMessages.h"

class QWidget;

namespace umbravue::ui {

void showOutcome(QWidget* owner, fileops::Outcome outcome);

}  // namespace umbravue::ui
