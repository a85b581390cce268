#include "ui/desktop/SessionLockWatch.h"

#include "ui/desktop/DesktopLog.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QString>

#include <unistd.h>

namespace umbravue::ui {

namespace {

constexpr const char* LogindService = "org.freedesktop.login1";
constexpr const char* LogindPath = "/org/freedesktop/login1";
constexpr const char* LogindManager = "org.freedesktop.login1.Manager";

// The object path of this process's logind session; empty when logind does not answer.
QString ownSessionPath(QDBusConnection& system)
{
    QDBusInterface manager(LogindService, LogindPath, LogindManager, system);
    const QDBusReply<QDBusObjectPath> reply =
        manager.call(QStringLiteral("GetSessionByPID"), quint32(::getpid()));
    if (!reply.isValid()) {
        qCInfo(desktopLog) << "logind gives no session:" << reply.error().name();
        return {};
    }
    return reply.value().path();
}

}  // namespace

SessionLockWatch::SessionLockWatch(QObject* parent) : QObject(parent)
{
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

    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) {
        qCInfo(desktopLog) << "no system bus: logind's lock and sleep are not watched";
        return;
    }
    system.connect(LogindService, LogindPath, LogindManager, QStringLiteral("PrepareForSleep"),
                   this, SLOT(sleepComing(bool)));
    const QString sessionPath = ownSessionPath(system);
    if (!sessionPath.isEmpty())
        system.connect(LogindService, sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                       QStringLiteral("Lock"), this, SLOT(sessionLockAsked()));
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
