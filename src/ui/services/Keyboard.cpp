#include "ui/services/Keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace umbravue::ui {

namespace {

std::function<bool()>& ctrlReading()
{
    static std::function<bool()> reading;
    return reading;
}

}  // namespace

bool ctrlHeld()
{
    if (const auto& reading = ctrlReading()) return reading();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

base::LoopHooks windowLoopHooks()
{
    base::LoopHooks hooks;
    hooks.pumpEvents = [] { QCoreApplication::processEvents(); };
    hooks.stopRequested = [] { return ctrlHeld(); };
    return hooks;
}

namespace seams {

CtrlHeldOverride::CtrlHeldOverride(std::function<bool()> reading)
    : previous_(std::move(ctrlReading()))
{
    ctrlReading() = std::move(reading);
}

CtrlHeldOverride::~CtrlHeldOverride()
{
    ctrlReading() = std::move(previous_);
}

}  // namespace seams

}  // namespace umbravue::ui
