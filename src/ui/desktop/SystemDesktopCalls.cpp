// The real desktop behind DesktopCalls: GIO for GSettings (in a module loaded on first use),
// the session bus for Plasma, and programs started with an argument vector, never through a
// shell.
#include "base/LazyModule.h"
#include "ui/desktop/DesktopCalls.h"
#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/GSettingsModule.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

namespace umbravue::ui {

namespace {

constexpr int ProgramTimeoutMs = 10000;

// Null when the module (or GIO) cannot be loaded: GSettings is then a route not taken.
const GSettingsModule* gsettings()
{
    static const base::ModuleLoad Loaded =
        base::loadModule(UMBRAVUE_GSETTINGS_FILE, GSettingsModuleEntry);
    if (!Loaded.table) qCInfo(desktopLog) << "GSettings cannot be used:" << Loaded.error.c_str();
    return static_cast<const GSettingsModule*>(Loaded.table);
}

class SystemDesktopCalls final : public DesktopCalls {
public:
    QStringList currentDesktops() override
    {
        return QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"))
            .toLower()
            .split(u':', Qt::SkipEmptyParts);
    }

    bool hasGSetting(const QString& schema, const QString& key) override
    {
        const GSettingsModule* module = gsettings();
        return module && module->hasGSetting(schema, key);
    }

    bool setGSetting(const QString& schema, const QString& key, const QString& value) override
    {
        const GSettingsModule* module = gsettings();
        return module && module->setGSetting(schema, key, value);
    }

    bool evaluatePlasmaScript(const QString& script) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCInfo(desktopLog) << "no session bus for Plasma's shell";
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall("org.kde.plasmashell", "/PlasmaShell",
                                                           "org.kde.PlasmaShell", "evaluateScript");
        call << script;
        const QDBusMessage reply = bus.call(call);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
        // The error's name only: its text may quote the script, which holds the photo's path.
        qCInfo(desktopLog) << "Plasma's shell refused the wallpaper script:" << reply.errorName();
        return false;
    }

    std::optional<QString> runProgram(const QString& program, const QStringList& arguments) override
    {
        // The arguments are not traced: they may hold the photo's path.
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty()) {
            qCInfo(desktopLog) << program << "is not on PATH";
            return std::nullopt;
        }
        QProcess process;
        process.start(found, arguments);
        if (!process.waitForFinished(ProgramTimeoutMs)) {
            qCInfo(desktopLog) << program << "did not finish:" << process.error();
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qCInfo(desktopLog) << program << "failed with exit code" << process.exitCode();
            return std::nullopt;
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
};

}  // namespace

DesktopCalls& systemDesktopCalls()
{
    static SystemDesktopCalls calls;
    return calls;
}

}  // namespace umbravue::ui
