#pragma once
// The trace of what the desktop refused: the wallpaper routes and the session bus calls.
// Silent unless asked for, e.g. QT_LOGGING_RULES="umbravue.desktop.info=true". A trace names
// schemas, programs, exit codes and bus errors, never a photo's path nor anything of the code.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(desktopLog)
