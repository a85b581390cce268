#pragma once
// The trace of what the image platform gave up on quietly: a turn that could not be made
// without loss, a turned photo that could not be written. Silent unless asked for, e.g.
// QT_LOGGING_RULES="umbravue.imaging.info=true". A trace never names a photo's path.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(imagingLog)
