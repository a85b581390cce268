// Run on a private session bus (dbus-run-session): a stand-in screen saver, on a connection
// of its own, announces that it turns on, and the program locks itself.
#include "ui/desktop/SessionLockWatch.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>
#include <gtest/gtest.h>

namespace umbravue::ui {
namespace {

// A screen saver service of its own name on its own connection to the session bus.
struct StandInScreenSaver {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "screenSaver");
    ~StandInScreenSaver() { QDBusConnection::disconnectFromBus("screenSaver"); }

    void announce(const char* path, const char* interface, bool active)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, interface, QStringLiteral("ActiveChanged"));
        signal << active;
        ASSERT_TRUE(bus.send(signal));
    }
};

// The watch's subscriptions go to the bus before anything it sends later on its connection:
// once a call on that connection has its answer, the bus delivers the signals to it.
void waitUntilSubscribed()
{
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.DBus")));
}

TEST(SessionLockWatch, TheScreenSaverTurningOnIsALock)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "run under dbus-run-session: no session bus";
    StandInScreenSaver saver;
    ASSERT_TRUE(saver.bus.isConnected());
    ASSERT_TRUE(saver.bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    SessionLockWatch watch;
    waitUntilSubscribed();
    int locks = 0;
    QObject::connect(&watch, &SessionLockWatch::sessionLocked, [&locks] { ++locks; });
    const struct {
        const char* path;
        const char* interface;
        bool active;
        int locksAfter;
    } cases[] = {
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true, 1},
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", false, 1},
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", true, 2},
        {"/org/other/ScreenSaver", "org.freedesktop.ScreenSaver", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interface) + " " + c.path + (c.active ? " on" : " off"));
        saver.announce(c.path, c.interface, c.active);
        // A signal that should lock does so soon; one that should not is given as long.
        (void)QTest::qWaitFor([&] { return locks == c.locksAfter; }, 5000);
        QTest::qWait(100);
        EXPECT_EQ(locks, c.locksAfter);
    }
}

TEST(SessionLockWatch, TheMainWindowLocksWhenTheScreenSaverTurnsOn)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    viewer_test::ProgramCode code{u"код"};
    MainWindow window;
    waitUntilSubscribed();
    StandInScreenSaver saver;
    ASSERT_TRUE(umbravue::cipher::programKeyTables().codeEntered);
    saver.announce("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !umbravue::cipher::programKeyTables().codeEntered; }, 5000));
    EXPECT_FALSE(umbravue::cipher::programSealedKeyRing().hasCode());
}

}  // namespace
}  // namespace umbravue::ui
