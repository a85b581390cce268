#include "ui/services/UmbravueApplication.h"

#include "ui/services/QtTranslations.h"

namespace umbravue::ui {

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
    installRussianQtTranslations(*this);
}

}  // namespace umbravue::ui
