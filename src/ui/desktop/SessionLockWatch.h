#pragma once
// Tells when the desktop session locks: the screen saver's ActiveChanged (freedesktop's and
// GNOME's, on the session bus) turning true, logind's Lock of this session and its
// PrepareForSleep before the machine sleeps (on the system bus). A bus or service that is
// not there is left out, silently but for a trace. The system bus is reached once the event
// loop runs, and nothing waits for logind's answer.
#include <QObject>

namespace umbravue::ui {

class SessionLockWatch : public QObject {
    Q_OBJECT
public:
    explicit SessionLockWatch(QObject* parent = nullptr);

signals:
    void sessionLocked();

private:
    void watchLogind();

private slots:
    void screenSaverActiveChanged(bool active);
    void sessionLockAsked();
    void sleepComing(bool start);
};

}  // namespace umbravue::ui
