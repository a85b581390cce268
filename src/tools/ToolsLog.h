#pragma once
// The trace of the tools' all-photos runs: how each ended, and failures no photo explains.
// Silent unless asked for, e.g. QT_LOGGING_RULES="umbravue.tools.info=true". A trace never
// names a photo's path.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(toolsLog)
