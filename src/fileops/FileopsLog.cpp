/*
 * Defines the Qt logging category, with debug and info messages off by default.
 */
#include "fileops/FileopsLog.h"

Q_LOGGING_CATEGORY(fileopsLog, "umbravue.fileops", QtWarningMsg)
