#pragma once
// The GSettings module: GIO's settings, through which GNOME and its relatives take the
// wallpaper. It is loaded by the desktop calls when the wallpaper is first set through
// GSettings, so the program does not load GIO at start.
#include <QString>

namespace umbravue::ui {

// What the module gives the program: DesktopCalls::hasGSetting and setGSetting.
struct GSettingsModule {
    bool (*hasGSetting)(const QString& schema, const QString& key);
    bool (*setGSetting)(const QString& schema, const QString& key, const QString& value);
};
inline constexpr char GSettingsModuleEntry[] = "umbravueGSettings";

}  // namespace umbravue::ui
