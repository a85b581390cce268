#include "ui/desktop/NoSettingsOnDisk.h"

#include <QIODevice>
#include <QSettings>

namespace umbravue::ui {

namespace {

// The format's reader finds nothing and its writer stores nothing: whatever a QSettings
// object is given stays in its memory and is gone at exit.
bool readNothing(QIODevice&, QSettings::SettingsMap&)
{
    return true;
}

bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return true;
}

// QSettings still opens a file before it calls the functions above. A location below
// /dev/null can hold no file or folder, so nothing ever reaches the disk.
constexpr const char* NowhereFolder = "/dev/null";

}  // namespace

void keepNoSettingsOnDisk()
{
    static const QSettings::Format MemoryOnly =
        QSettings::registerFormat(QStringLiteral("umbravue-memory"), readNothing, writeNothing);
    // Qt's file dialog asks for the native format by name (an INI file in the user's
    // configuration folder), so the native and INI formats are sent nowhere as well.
    for (const auto format : {MemoryOnly, QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QString::fromLatin1(NowhereFolder));
    QSettings::setDefaultFormat(MemoryOnly);
}

}  // namespace umbravue::ui
