// Run on a private session bus (dbus-run-session): a stand-in screen saver, on a connection
// of its own, announces that it turns on, and the program locks itself. The private bus also
// serves as the system bus, where a stand-in logind tells the session and announces its lock.
#include "ui/desktop/SessionLockWatch.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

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

// Before main, so before Qt first reaches for the system bus.
const bool SystemBusIsThePrivateBus = [] {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
    return true;
}();

constexpr const char* OwnSessionPath = "/org/freedesktop/login1/session/_31";

// logind's manager object, answering GetSessionByPID with one session, from the test's own
// thread: a watch that waited for the answer would wait in vain.
class StandInLogind : public QDBusVirtualObject {
public:
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, "logind");
    int sessionAsks = 0;

    StandInLogind()
    {
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
        EXPECT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this));
    }
    ~StandInLogind() override
    {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus("logind");
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("GetSessionByPID")) return false;
        ++sessionAsks;
        connection.send(message.createReply(
            QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(OwnSessionPath)))));
        return true;
    }

    void announce(const char* path, const char* interface, const char* name,
                  std::optional<bool> argument)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        if (argument) signal << *argument;
        EXPECT_TRUE(bus.send(signal));
    }
};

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

// The watch asks logind for its session without waiting for the answer, and subscribes to
// that session's Lock when the answer comes.
TEST(SessionLockWatch, LogindsLockOfTheOwnSessionAndTheComingSleepAreLocks)
{
    ASSERT_TRUE(SystemBusIsThePrivateBus);
    StandInLogind logind;
    ASSERT_TRUE(logind.bus.isConnected()) << "run under dbus-run-session: no bus";

    SessionLockWatch watch;
    int locks = 0;
    QObject::connect(&watch, &SessionLockWatch::sessionLocked, [&locks] { ++locks; });
    ASSERT_TRUE(QTest::qWaitFor([&logind] { return logind.sessionAsks == 1; }, 5000));
    // The subscription follows the answer; a lock announced until it is in place is repeated.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            logind.announce(OwnSessionPath, "org.freedesktop.login1.Session", "Lock", {});
            return locks > 0;
        },
        5000));
    QTest::qWait(100);  // the repeated announcements still on their way
    const struct {
        const char* path;
        const char* interface;
        const char* name;
        std::optional<bool> argument;
        bool locks;
    } cases[] = {
        {OwnSessionPath, "org.freedesktop.login1.Session", "Lock", {}, true},
        {"/org/freedesktop/login1/session/_32",
         "org.freedesktop.login1.Session",
         "Lock",
         {},
         false},
        {OwnSessionPath, "org.freedesktop.login1.Session", "Unlock", {}, false},
        {"/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true,
         true},
        {"/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.name);
        const int before = locks;
        logind.announce(c.path, c.interface, c.name, c.argument);
        (void)QTest::qWaitFor([&] { return locks > before; }, c.locks ? 5000 : 300);
        QTest::qWait(50);
        EXPECT_EQ(locks, before + (c.locks ? 1 : 0));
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

// The screen saver's object, counting the activity the program reports to it.
class ActivityCount : public QDBusVirtualObject {
public:
    int calls = 0;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("SimulateUserActivity")) return false;
        ++calls;
        connection.send(message.createReply());
        return true;
    }
};

// The activity keeps the screen saver away while photos are watched, and only then: after the
// program's own lock the desktop locks when idle too. The tick comes every 20 ms here.
TEST(SessionLockWatch, TheMainWindowReportsActivityWhileAPhotoIsShownAndNotWhileLocked)
{
    StandInScreenSaver saver;
    ActivityCount count;
    ASSERT_TRUE(saver.bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(
        saver.bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &count));
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    viewer_test::ProgramCode code{u"код"};
    QTemporaryDir folder;
    for (const char* name : {"a.zelt", "b.zelt"})
        viewer_test::writeEncrypted(folder.filePath(name), 40, 30,
                                    umbravue::cipher::programKeyTables());
    MainWindow window;
    window.show();
    window.findChild<QTimer*>("activityTimer")->setInterval(20);
    // A report sent just before a change may still be on its way: it is let in first.
    const auto callsDuring = [&count](int milliseconds) {
        QTest::qWait(500);
        const int before = count.calls;
        QTest::qWait(milliseconds);
        return count.calls - before;
    };
    const auto callsCome = [&count] {
        const int before = count.calls;
        return QTest::qWaitFor([&] { return count.calls > before + 1; }, 5000);
    };

    EXPECT_EQ(callsDuring(300), 0) << "open, nothing shown";
    script.answerOpen(folder.filePath("a.zelt"));
    window.openPhoto();
    ASSERT_TRUE(window.photoShown());
    EXPECT_TRUE(callsCome()) << "a photo shown";

    window.lockProgram();
    EXPECT_EQ(callsDuring(300), 0) << "locked";
    window.openPlainViewer();
    ASSERT_NE(window.plainViewer(), nullptr);
    viewer_test::writeJpeg(folder.filePath("plain.jpg"), 40, 30);
    script.answerOpen(folder.filePath("plain.jpg"));
    window.plainViewer()->openPhoto();
    ASSERT_TRUE(window.plainViewer()->holdsPhoto());
    EXPECT_EQ(callsDuring(300), 0) << "locked, a plain photo shown";
    window.plainViewer()->close();

    ASSERT_TRUE(umbravue::cipher::enterCode(u"код", umbravue::cipher::programKeyTables(),
                                            umbravue::cipher::programSealedKeyRing()));
    ASSERT_TRUE(window.handleKey(Qt::Key_2, Qt::NoModifier));
    window.goForward();
    ASSERT_TRUE(window.slideshow().running());
    EXPECT_TRUE(callsCome()) << "a slideshow";
    window.stopSlideshow();
    window.lockProgram();
    EXPECT_EQ(callsDuring(300), 0) << "locked again";
    saver.bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
}

}  // namespace
}  // namespace umbravue::ui
