#include "ui/services/UmbravueApplication.h"

#include "ui/services/QtTranslations.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>

// The resources of a static library are registered by hand; the macro must stand outside any
// namespace.
static void registerProgramIcon()
{
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace umbravue::ui {

namespace {

// Its own PNG, read by Qt's built-in PNG reader: not the theme's SVG, so start-up loads no SVG
// renderer, looks up no icon theme and, the format being named, asks no image plugin.
QIcon programIcon()
{
    QImageReader reader(QStringLiteral(":/umbravue/umbravue.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
    // The desktop entry's name: Wayland compositors and task bars find the program's icon and
    // name through it.
    setDesktopFileName(QStringLiteral(UMBRAVUE_APP_ID));
    registerProgramIcon();
    setWindowIcon(programIcon());
    installRussianQtTranslations(*this);
}

}  // namespace umbravue::ui
