/*
 * Defines the desktopLog category with warnings as the lowest level shown.
 */
#include "ui/desktop/DesktopLog.h"

Q_LOGGING_CATEGORY(desktopLog, "umbravue.desktop", QtWarningMsg)
