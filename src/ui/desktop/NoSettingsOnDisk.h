#pragma once
// The program keeps no settings and leaves no trace of what it opened. Qt's file dialog
// remembers its folders and history through QSettings in the user's configuration folder;
// keepNoSettingsOnDisk() makes every QSettings of the program keep its values in memory for
// the run only. Call it once, before the first window or dialog exists.

namespace umbravue::ui {

void keepNoSettingsOnDisk();

}  // namespace umbravue::ui
