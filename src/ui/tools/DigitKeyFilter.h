#pragma once
// The key rule of the scale window's number fields: a field is read-only except while one
// of the digit keys of the main keyboard row, Delete or Backspace is held down, so nothing
// but digits is ever typed, pasted or dropped into it. Keypad digits do not count.
#include <QObject>

#include <functional>

class QLineEdit;

namespace umbravue::ui {

class DigitKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit DigitKeyFilter(QObject* parent) : QObject(parent) {}

    // Makes the field read-only and watches its keys.
    void watch(QLineEdit* field);
    // While `locked` says so (a run works), no key makes a field writable.
    void lockWhile(std::function<bool()> locked) { locked_ = std::move(locked); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> locked_;
};

}  // namespace umbravue::ui
