// The real desktop behind DesktopCalls: GIO for GSettings, the session bus for Plasma, and
// programs started with an argument vector, never through a shell.
#include "ui/desktop/DesktopCalls.h"
#include "ui/desktop/DesktopLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

// GIO names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

#include <memory>

namespace umbravue::ui {

namespace {

constexpr int ProgramTimeoutMs = 10000;

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

std::unique_ptr<GSettingsSchema, SchemaUnref> lookUpSchema(const QString& schema)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        qCInfo(desktopLog) << "no GSettings schemas are installed";
        return nullptr;
    }
    std::unique_ptr<GSettingsSchema, SchemaUnref> found(
        g_settings_schema_source_lookup(source, schema.toUtf8().constData(), TRUE));
    if (!found) qCInfo(desktopLog) << "GSettings schema" << schema << "is not installed";
    return found;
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
        const auto found = lookUpSchema(schema);
        const bool has = found && g_settings_schema_has_key(found.get(), key.toUtf8().constData());
        if (found && !has)
            qCInfo(desktopLog) << "GSettings schema" << schema << "has no key" << key;
        return has;
    }

    bool setGSetting(const QString& schema, const QString& key, const QString& value) override
    {
        const auto found = lookUpSchema(schema);
        if (!found) return false;  // g_settings_new would end the program for a missing schema
        std::unique_ptr<GSettings, ObjectUnref> settings(
            g_settings_new_full(found.get(), nullptr, nullptr));
        const bool set = g_settings_set_string(settings.get(), key.toUtf8().constData(),
                                               value.toUtf8().constData());
        g_settings_sync();
        if (!set) qCInfo(desktopLog) << "GSettings refused to set" << schema << key;
        return set;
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
