#pragma once
// A window's keyboard map as a table: each key the window handles, the condition under which
// it acts, and the action. A key of the table is taken whether or not its condition holds;
// every other key passes on. Ctrl, Alt and Shift are not looked at. Digits are those of the
// main keyboard row: the keypad's digits are not part of any map.
#include <Qt>
#include <functional>
#include <vector>

namespace umbravue::ui {

struct KeyBinding {
    int key;                          // a Qt::Key
    std::function<bool()> condition;  // empty: always
    std::function<void()> action;
};

using KeyMap = std::vector<KeyBinding>;

// Runs the binding of `key`, if any; true when the key was taken.
bool dispatchKey(const KeyMap& keys, int key, Qt::KeyboardModifiers modifiers);

}  // namespace umbravue::ui
