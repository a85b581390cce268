#include "ui/desktop/UserActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace umbravue::ui {

void simulateUserActivity()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Sent without waiting for an answer: a desktop without the service answers with an
    // error that nobody needs to read.
    bus.send(QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                            "/org/freedesktop/ScreenSaver",
                                            "org.freedesktop.ScreenSaver", "SimulateUserActivity"));
}

}  // namespace umbravue::ui
