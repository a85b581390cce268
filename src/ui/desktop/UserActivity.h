#pragma once
// Tells the desktop that the user is active, so the screen saver and the screen lock stay
// away while photos are watched. Without a session bus or a screen saver service it does
// nothing, silently.
namespace umbravue::ui {

// Every 50 seconds from the main window's creation to the end of the program.
inline constexpr int UserActivityIntervalMs = 50000;

void simulateUserActivity();

}  // namespace umbravue::ui
