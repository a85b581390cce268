#pragma once
// The desktop's session bus, used only where it is there. Without one (no address in
// DBUS_SESSION_BUS_ADDRESS and no user bus at $XDG_RUNTIME_DIR/bus), the D-Bus libraries of
// Qt and GIO would start a bus of their own (dbus-launch), which outlives the program and
// leaves a file under ~/.dbus. Called first thing in main, before Qt or GIO start.
namespace umbravue::base {

// Without a session bus, names the address "disabled:": no bus is started, and the D-Bus
// features (the screen saver's lock, user activity, the wallpaper through GSettings) are
// silently left out.
void useOnlyAnExistingSessionBus();

}  // namespace umbravue::base
