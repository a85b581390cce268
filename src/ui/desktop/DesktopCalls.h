#pragma once
// What the program asks of the desktop it runs on, behind one interface so that tests can
// stand in for a desktop. Every call takes its arguments as values, never as a command line.
#include <QString>
#include <QStringList>

#include <optional>

namespace umbravue::ui {

class DesktopCalls {
public:
    virtual ~DesktopCalls() = default;

    // The desktop's names from XDG_CURRENT_DESKTOP, lower case ("gnome", "kde", "xfce").
    virtual QStringList currentDesktops() = 0;
    // True when the GSettings schema is installed and has the key.
    virtual bool hasGSetting(const QString& schema, const QString& key) = 0;
    virtual bool setGSetting(const QString& schema, const QString& key, const QString& value) = 0;
    // Runs a script in Plasma's shell (org.kde.PlasmaShell.evaluateScript).
    virtual bool evaluatePlasmaScript(const QString& script) = 0;
    // Runs a program found on PATH with these arguments; its standard output when it exits
    // with 0, nothing when it is missing, fails or hangs.
    virtual std::optional<QString> runProgram(const QString& program,
                                              const QStringList& arguments) = 0;
};

// The desktop the program runs on.
DesktopCalls& systemDesktopCalls();

}  // namespace umbravue::ui
