/*
 * A single-shot timer is restarted by input events seen through an application-wide event filter,
 * so it runs out only after a whole interval without input. The keepAwake function then decides
 * between another whole wait and the idle signal. After that signal the timer rests until the next
 * input or a new interval.
 */
#include "ui/services/IdleLockTimer.h"

#include <QCoreApplication>
#include <QEvent>

namespace umbravue::ui {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

}  // namespace

IdleLockTimer::IdleLockTimer(std::function<bool()> keepAwake, QObject* parent)
    : QObject(parent), keepAwake_(std::move(keepAwake))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleLockTimer::elapsed);
    // Every window's input passes the application first.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void IdleLockTimer::setInterval(int milliseconds)
{
    // The filter tests this flag, as input would otherwise start a timer that was turned off.
    enabled_ = milliseconds > 0;
    timer_.stop();
    if (!enabled_) return;
    timer_.setInterval(milliseconds);
    timer_.start();
}

bool IdleLockTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (enabled_ && isInput(event->type())) timer_.start();
    return QObject::eventFilter(watched, event);
}

void IdleLockTimer::elapsed()
{
    if (keepAwake_ && keepAwake_()) {
        timer_.start();
        return;
    }
    emit idle();
}

}  // namespace umbravue::ui
