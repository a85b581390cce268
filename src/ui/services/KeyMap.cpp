#include "ui/services/KeyMap.h"

namespace umbravue::ui {

bool dispatchKey(const KeyMap& keys, int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypadDigit =
        modifiers.testFlag(Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9;
    if (keypadDigit) return false;
    for (const KeyBinding& binding : keys) {
        if (binding.key != key) continue;
        // The action may close and destroy the window that owns this table: copy it first.
        const auto action = binding.action;
        if (!binding.condition || binding.condition()) action();
        return true;
    }
    return false;
}

}  // namespace umbravue::ui
