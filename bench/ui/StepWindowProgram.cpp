// The program as the step bench starts it: the same start as the program's own (its malloc
// tunables, its application object, the main window, the file given at start), with the code
// entered before the photo opens, as the code window would enter it, so that an encrypted photo
// opens in the main window at once. The bench presses the keys on the X display and reads the
// screen; this program only keeps watch over its own event loop:
//     step_window_program [--code CODE] FILE
// A 1 ms timer runs all along. Each line the bench writes to standard input is answered on
// standard output with "gap MS": the longest time between two ticks since the line before, the
// longest the windows did not answer.
#include "base/ProcessProtection.h"
#include "base/SessionBus.h"
#include "cipher/CodeEntry.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SessionWriting.h"
#include "ui/desktop/NoSettingsOnDisk.h"
#include "ui/main/MainWindow.h"
#include "ui/services/RunCommand.h"
#include "ui/services/SealedCostChoiceJob.h"
#include "ui/services/UmbravueApplication.h"

#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The longest gap between two ticks of a 1 ms timer since the last question.
class LoopWatch {
public:
    LoopWatch()
    {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            longestMs_ = std::max(longestMs_, millisecondsSince(last_, now));
            last_ = now;
        });
        QObject::connect(&questions_, &QSocketNotifier::activated, [this] { answer(); });
        tick_.start();
    }

private:
    static double millisecondsSince(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    void answer()
    {
        char line[256];
        const ssize_t got = read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            questions_.setEnabled(false);  // the bench has gone: keep running until it ends us
            return;
        }
        // The gap up to now counts too: the question may have waited behind a stall.
        const Clock::time_point now = Clock::now();
        const double longest = std::max(longestMs_, millisecondsSince(last_, now));
        for (ssize_t i = 0; i < got; ++i)
            if (line[i] == '\n') std::printf("gap %.2f\n", longest);
        std::fflush(stdout);
        longestMs_ = 0;
        last_ = now;
    }

    QTimer tick_;
    QSocketNotifier questions_{STDIN_FILENO, QSocketNotifier::Read};
    Clock::time_point last_ = Clock::now();
    double longestMs_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    umbravue::base::restartWithFreedMemoryWiped(argv);
    umbravue::base::keepOutOfCoreDumps();
    umbravue::base::useOnlyAnExistingSessionBus();
    umbravue::ui::UmbravueApplication application(argc, argv);
    std::string code;
    QString file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--code") == 0 && i + 1 < argc)
            code = argv[++i];
        else
            file = QString::fromLocal8Bit(argv[i]);
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: step_window_program [--code CODE] FILE\n");
        return 2;
    }
    if (!code.empty()) {
        const std::u16string text = QString::fromStdString(code).toStdU16String();
        umbravue::cipher::enterCode(text, umbravue::cipher::programKeyTables(),
                                    umbravue::cipher::programSealedKeyRing());
    }

    umbravue::ui::keepNoSettingsOnDisk();
    umbravue::ui::MainWindow mainWindow;
    QObject::connect(&mainWindow, &umbravue::ui::MainWindow::closed, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    mainWindow.show();
    new umbravue::ui::SealedCostChoiceJob(&mainWindow, umbravue::cipher::programSessionWriting());
    QTimer::singleShot(0, &mainWindow, [&mainWindow, file] {
        umbravue::ui::runCommand(&mainWindow,
                                 [&mainWindow, &file] { mainWindow.openGivenFile(file); });
    });
    LoopWatch watch;
    return application.exec();
}
