#include "ui/services/UmbravueApplication.h"

#include "ui/services/QtTranslations.h"

#include <QIcon>

// The resources of a static library are registered by hand; the macro must stand outside any
// namespace.
static void registerProgramIcon()
{
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace umbravue::ui {

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
    // The desktop entry's name: Wayland compositors and task bars find the program's icon and
    // name through it.
    setDesktopFileName(QStringLiteral(UMBRAVUE_APP_ID));
    registerProgramIcon();
    setWindowIcon(QIcon::fromTheme(QStringLiteral(UMBRAVUE_APP_ID),
                                   QIcon(QStringLiteral(":/umbravue/umbravue.svg"))));
    installRussianQtTranslations(*this);
}

}  // namespace umbravue::ui
