/*
 * Derives the window and pointer abilities from Qt's platform name, unless an override is set.
 * Each override restores the value it replaced, so nested ones must end in reverse order.
 */
#include "ui/desktop/DisplayPlatform.h"

#include <QGuiApplication>

namespace umbravue::ui {

namespace {

std::optional<DisplayPlatform>& overridden()
{
    static std::optional<DisplayPlatform> platform;
    return platform;
}

}  // namespace

DisplayPlatform displayPlatformNamed(const QString& platformName)
{
    // The prefix also covers "wayland-egl"; other names keep both defaults, true.
    if (platformName.startsWith(QLatin1String("wayland"))) return {false, false};
    return {};
}

DisplayPlatform displayPlatform()
{
    if (overridden()) return *overridden();
    return displayPlatformNamed(QGuiApplication::platformName());
}

namespace seams {

DisplayPlatformOverride::DisplayPlatformOverride(DisplayPlatform platform) : previous_(overridden())
{
    overridden() = platform;
}

DisplayPlatformOverride::~DisplayPlatformOverride()
{
    overridden() = previous_;
}

}  // namespace seams

}  // namespace umbravue::ui
