#include "ui/services/UmbravueApplication.h"

namespace umbravue::ui {

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
}

}  // namespace umbravue::ui
