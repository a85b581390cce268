#pragma once
// The trace of what the file commands passed over quietly: a thumbnail shown as an empty
// frame, and why. Silent unless asked for, e.g. QT_LOGGING_RULES="umbravue.fileops.info=true".
// A trace never names a photo's path.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(fileopsLog)
