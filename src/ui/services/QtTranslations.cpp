/*
 * Loads Qt's own text catalogue for a fixed Russian locale from the Qt translations folder and
 * installs it into the application.
 */
#include "ui/services/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace umbravue::ui {

QTranslator* installRussianQtTranslations(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    // "qtbase" holds the texts of the widgets' dialogs and standard buttons.
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !application.installTranslator(translator)) {
        // Deleted at once, since as a child it would otherwise linger until the application ends.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace umbravue::ui
