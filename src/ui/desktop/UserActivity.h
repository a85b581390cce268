#pragma once
// Tells the desktop that the user is active, so the screen saver and the screen lock stay
// away while photos are watched. Without a session bus or a screen saver service it does
// nothing, silently.
namespace umbravue::ui {

// The main window's tick, from its creation to the end of the program; each tick reports
// activity only while the window wants the desktop kept awake (MainWindow::keepsDesktopAwake).
inline constexpr int UserActivityIntervalMs = 50000;

void simulateUserActivity();

}  // namespace umbravue::ui
