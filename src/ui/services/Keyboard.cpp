/*
 * Answers whether Ctrl is down from a replaceable function if one is set, otherwise from the
 * keyboard's current state.
 */
#include "ui/services/Keyboard.h"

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

namespace seams {

// The earlier reading is kept for the destructor, so nested overrides must end in reverse order.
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
