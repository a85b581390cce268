#pragma once
// For profiling start-up only: with UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE set in its environment, a
// program ends as soon as its first window has been exposed and painted, so a profiler run of
// it (bench/app/startup_profile) covers the launch up to the first window and nothing after.
// The program and the empty baseline window of the start-up bench share it. Without the
// variable it does nothing.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWindow>

#include <cstdlib>

namespace umbravue::app {

class QuitAfterFirstExpose : public QObject {
public:
    explicit QuitAfterFirstExpose(QCoreApplication& application) : QObject(&application)
    {
        if (qEnvironmentVariableIsSet("UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE"))
            application.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued: the window paints for this expose first. Ended at once: what the
            // destructors do at exit (fontconfig loads its whole configuration to free it)
            // is no part of the start-up.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { std::_Exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace umbravue::app
