/*
 * Defines the imaging log category, with warnings as its default threshold.
 */
#include "imaging/ImagingLog.h"

Q_LOGGING_CATEGORY(imagingLog, "umbravue.imaging", QtWarningMsg)
