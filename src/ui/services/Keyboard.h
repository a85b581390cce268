#pragma once
// The Ctrl test of the long loops reads the keyboard state, not key events: the user holds
// Ctrl down while a batch runs. Tests replace the reading.

#include <functional>

namespace umbravue::ui {

// True while a Ctrl key is held down.
bool ctrlHeld();

namespace seams {
// While alive, ctrlHeld() answers from the given function instead of the keyboard.
class CtrlHeldOverride {
public:
    explicit CtrlHeldOverride(std::function<bool()> reading);
    ~CtrlHeldOverride();
    CtrlHeldOverride(const CtrlHeldOverride&) = delete;
    CtrlHeldOverride& operator=(const CtrlHeldOverride&) = delete;

private:
    std::function<bool()> previous_;
};
}  // namespace seams

}  // namespace umbravue::ui
