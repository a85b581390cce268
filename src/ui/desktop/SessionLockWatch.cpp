#include "ui/desktop/SessionLockWatch.h"

#include "ui/desktop/DesktopLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QString>
#include <QTimer>

#include <unistd.h>

namespace umbravue::ui {

namespace {

constexpr const char* LogindService = "org.freedesktop.login1";
constexpr const char* LogindPath = "/org/freedesktop/login1";
constexpr const char* LogindManager = "org.freedesktop.login1.Manager";

}  // namespace

SessionLockWatch::SessionLockWatch(QObject* parent) : QObject(parent)
{
    // Subscriptions only: Qt sends them to the bus without waiting for its answers.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // Any sender: the screen saver's name differs between desktops.
        session.connect({}, QStringLiteral("/org/freedesktop/ScreenSaver"),
                        QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this,
                        SLOT(screenSaverActiveChanged(bool)));
        session.connect({}, QStringLiteral("/org/gnome/ScreenSaver"),
                        QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("ActiveChanged"),
                        this, SLOT(screenSaverActiveChanged(bool)));
    } else {
        qCInfo(desktopLog) << "no session bus: the screen saver's lock is not watched";
    }
    // Connecting to the system bus, and subscribing to a named sender on it, wait for the
    // bus's answers: that is left to the event loop, so the first window does not wait.
    QTimer::singleShot(0, this, &SessionLockWatch::watchLogind);
}

void SessionLockWatch::watchLogind()
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        qCInfo(desktopLog) << "no system bus: logind's lock and sleep are not watched";
        return;
    }
    system.connect(LogindService, LogindPath, LogindManager, QStringLiteral("PrepareForSleep"),
                   this, SLOT(sleepComing(bool)));
    // The session's own path comes as an answer, whenever logind gives it.
    QDBusMessage ask = QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager,
                                                      QStringLiteral("GetSessionByPID"));
    ask << quint32(::getpid());
    auto* answer = new QDBusPendingCallWatcher(system.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, system](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    qCInfo(desktopLog) << "logind gives no session:" << reply.error().name();
                    return;
                }
                system.connect(LogindService, reply.value().path(),
                               QStringLiteral("org.freedesktop.login1.Session"),
                               QStringLiteral("Lock"), this, SLOT(sessionLockAsked()));
            });
}

void SessionLockWatch::screenSaverActiveChanged(bool active)
{
    if (active) emit sessionLocked();
}

void SessionLockWatch::sessionLockAsked()
{
    emit sessionLocked();
}

void SessionLockWatch::sleepComing(bool start)
{
    if (start) emit sessionLocked();
}

}  // namespace umbravue::ui
