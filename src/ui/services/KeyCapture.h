#pragma once
// A window's one key handler: it sees every key press in the window before the control
// that has the focus, whichever control that is. The handler returns true when it took
// the key; the key then goes nowhere else. Keys it leaves pass on unchanged.
//
// The capture watches the whole application and picks out the events meant for widgets of
// its window. Each key is offered to the handler once: at the shortcut check
// (ShortcutOverride) that Qt runs before the key press, or at the key press when no check
// came first. A key taken at the check is claimed so that no shortcut fires, and its key
// press is swallowed; a key left there goes on to the focused control untouched.
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace umbravue::ui {

class KeyCapture : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent& key)>;

    // Lives as long as the window (it is a child of it).
    KeyCapture(QWidget* window, Handler handler);
    ~KeyCapture() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* watched) const;
    bool isPropagation(QObject* watched, QEvent* event) const;

    QPointer<QWidget> window_;
    Handler handler_;
    // The key that went through the shortcut check, and whether the handler took it: its
    // key press comes next and is not offered again.
    int checkedKey_ = 0;
    bool checkedKeyTaken_ = false;
    // The last event offered and its first receiver: a key the focused control ignores
    // travels on to its parents, and must not be offered again on the way.
    const QEvent* offeredEvent_ = nullptr;
    QPointer<QObject> offeredReceiver_;
};

}  // namespace umbravue::ui
