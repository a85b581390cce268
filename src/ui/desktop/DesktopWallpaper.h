#pragma once
// Making a photo the desktop wallpaper. The photo's own file is handed over unchanged, in
// whatever format it has, and the choice persists: GSettings on GNOME and its relatives
// (Cinnamon, MATE, Budgie, Unity), Plasma's shell scripting on KDE, xfconf on Xfce, and feh
// on any other X desktop.
#include "ui/desktop/DesktopCalls.h"

#include <QString>

namespace umbravue::ui {

enum class WallpaperOutcome {
    Set,
    NoFile,       // the photo's file does not exist
    Unsupported,  // no way to set a wallpaper on this desktop
    Refused,      // the desktop was asked and failed
};

WallpaperOutcome setDesktopWallpaper(const QString& path,
                                     DesktopCalls& desktop = systemDesktopCalls());

// The message for an outcome the user must hear of; empty for Set.
QString wallpaperMessage(WallpaperOutcome outcome);

// A JavaScript string literal holding text exactly, whatever characters it has.
QString javaScriptStringLiteral(const QString& text);

}  // namespace umbravue::ui
