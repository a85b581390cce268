/*
 * Keeps one pointer to the installed prompt service and falls back to a static Qt one when it is
 * null. Two helpers convert filter lists and complete file names for the dialogs.
 */
#include "ui/services/Prompts.h"

#include "ui/services/QtPrompts.h"

#include <QFileInfo>

namespace umbravue::ui {

namespace {

Prompts* installed = nullptr;

}  // namespace

Prompts& prompts()
{
    static QtPrompts real;
    return installed ? *installed : real;
}

void setPrompts(Prompts* service)
{
    installed = service;
}

// The service is only pointed to and must outlive this object.
ScopedPrompts::ScopedPrompts(Prompts& service) : previous_(installed)
{
    installed = &service;
}

ScopedPrompts::~ScopedPrompts()
{
    installed = previous_;
}

QString qtFilterFromPairs(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs: "A|*.a;*.b|C" gives "A (*.a *.b)", and the unpaired "C" is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& defaultExtension)
{
    if (defaultExtension.isEmpty() || path.isEmpty()) return path;
    // A dot anywhere in the file name counts as an extension, while dots in folder names do not.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + defaultExtension;
}

}  // namespace umbravue::ui
