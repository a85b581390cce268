// The baseline of the start-up comparison: the smallest Qt Widgets program that shows a window,
// built with the same compiler, flags and Qt as the program it is compared with. Like the
// program, it ends after its first expose when a profiler run asks for that.
#include "app/QuitAfterFirstExpose.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    umbravue::app::QuitAfterFirstExpose profiledRun(application);
    QWidget window;
    window.resize(640, 480);
    window.show();
    return application.exec();
}
