#pragma once
// What the display platform the program runs on lets it do with its windows and the pointer.
// Under X11 (Qt's xcb platform) a program places its windows, keeps one on top and moves the
// pointer. Wayland leaves all three to the compositor: a window asks for full screen, which
// the compositor shows above everything, and the pointer stays where the user put it.
#include <QString>
#include <optional>

namespace umbravue::ui {

struct DisplayPlatform {
    bool placesWindows = true;  // position, screen-sized geometry and stay-on-top take effect
    bool movesPointer = true;   // QCursor::setPos takes effect
};

// By Qt's platform plugin name ("xcb", "wayland", "wayland-egl", "offscreen", ...).
DisplayPlatform displayPlatformNamed(const QString& platformName);
// The platform of the running application.
DisplayPlatform displayPlatform();

namespace seams {
// While alive, displayPlatform() answers the given platform (tests of the Wayland paths).
class DisplayPlatformOverride {
public:
    explicit DisplayPlatformOverride(DisplayPlatform platform);
    ~DisplayPlatformOverride();
    DisplayPlatformOverride(const DisplayPlatformOverride&) = delete;
    DisplayPlatformOverride& operator=(const DisplayPlatformOverride&) = delete;

private:
    std::optional<DisplayPlatform> previous_;
};
}  // namespace seams

}  // namespace umbravue::ui
