// The fair floor of the start-up comparison: the smallest Qt Widgets program whose window shows
// one line of text, so it pays for the fonts as any window with text does. Built with the same
// compiler, flags and Qt as the program it is compared with; like the program, it ends after its
// first expose when the bench asks for that.
#include "app/QuitAfterFirstExpose.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    umbravue::app::QuitAfterFirstExpose profiledRun(application);
    QLabel window(QStringLiteral("Фотографии"));
    window.resize(640, 480);
    window.show();
    return application.exec();
}
