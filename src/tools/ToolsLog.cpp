/*
 * Defines the "umbravue.tools" logging category, enabled from warnings upward by default.
 */
#include "tools/ToolsLog.h"

Q_LOGGING_CATEGORY(toolsLog, "umbravue.tools", QtWarningMsg)
