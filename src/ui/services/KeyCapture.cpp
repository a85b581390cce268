/*
 * An application-wide event filter narrows the traffic to the key events of one window, drops
 * repeats of an event already offered and hands the rest to the handler. A shortcut check leaves
 * its key and the handler's answer behind; the next key press in the window consumes them, so one
 * keystroke is not handled twice.
 */
#include "ui/services/KeyCapture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace umbravue::ui {

KeyCapture::KeyCapture(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyCapture::~KeyCapture()
{
    if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool KeyCapture::belongsToWindow(QObject* watched) const
{
    if (!window_) return false;
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == window_;
    // The shortcut check goes to the window's native window when no widget has the focus.
    return watched->isWindowType() && window_->windowHandle() == watched;
}

bool KeyCapture::isPropagation(QObject* watched, QEvent* event) const
{
    if (event != offeredEvent_ || !offeredReceiver_ || !watched->isWidgetType() ||
        !offeredReceiver_->isWidgetType())
        return false;
    // An ignored key event climbs to the parent widgets as the same object. The address alone
    // proves no repeat, since a later event can reuse it, so the new receiver must also be an
    // ancestor of the first.
    return static_cast<QWidget*>(watched)->isAncestorOf(
        static_cast<QWidget*>(offeredReceiver_.data()));
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    if (!belongsToWindow(watched) || isPropagation(watched, event)) return false;
    auto& key = static_cast<QKeyEvent&>(*event);

    if (type == QEvent::KeyPress && checkedKey_ != 0) {
        const bool checked = key.key() == checkedKey_;
        const bool taken = checkedKeyTaken_;
        // Cleared even when the keys differ: an answer serves one press at most, and a different
        // key is offered afresh.
        checkedKey_ = 0;
        if (checked) return taken;
    }

    offeredEvent_ = event;
    offeredReceiver_ = watched;
    const QPointer<KeyCapture> alive(this);
    const bool taken = handler_(key);
    if (!alive)  // the handler destroyed the window, and this capture with it
        return taken;
    if (type == QEvent::ShortcutOverride) {
        checkedKey_ = key.key();
        checkedKeyTaken_ = taken;
        // Claimed: no shortcut fires, and the key press that follows is swallowed.
        if (taken) key.accept();
    }
    return taken;
}

}  // namespace umbravue::ui
