#pragma once
// The program's help text, line by line as the help window shows it.
#include <QStringList>

namespace umbravue::ui {

// 54 lines; the last one is empty. Several lines end in a space.
const QStringList& helpLines();

}  // namespace umbravue::ui
