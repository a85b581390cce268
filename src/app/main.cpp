// Umbravue: starts the application and shows the main window, opening the file named on the
// command line, if any. The program keeps no settings.
#include "app/LaunchArguments.h"
#include "app/QuitAfterFirstExpose.h"
#include "base/ProcessProtection.h"
#include "base/SessionBus.h"
#include "browse/GivenFile.h"
#include "cipher/SessionWriting.h"
#include "imaging/FilePaths.h"
#include "imaging/PhotoDecodedAhead.h"
#include "ui/desktop/NoSettingsOnDisk.h"
#include "ui/main/MainWindow.h"
#include "ui/services/RunCommand.h"
#include "ui/services/SealedCostChoiceJob.h"
#include "ui/services/UmbravueApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <iostream>
#include <optional>

namespace {

using umbravue::app::LaunchRequest;

LaunchRequest readArguments(int argc, char** argv)
{
    return umbravue::app::readLaunchArguments(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace

int main(int argc, char** argv)
{
    umbravue::base::restartWithFreedMemoryWiped(argv);
    umbravue::base::keepOutOfCoreDumps();  // before any key or photo is in memory

    // Help and version need no window system, so they are answered before Qt starts.
    const LaunchRequest early = readArguments(argc, argv);
    if (early.action == LaunchRequest::Action::Help) {
        std::cout << umbravue::app::launchHelpText();
        return 0;
    }
    if (early.action == LaunchRequest::Action::Version) {
        std::cout << umbravue::app::launchVersionText();
        return 0;
    }

    umbravue::base::useOnlyAnExistingSessionBus();              // before Qt and GIO look for one
    umbravue::ui::UmbravueApplication application(argc, argv);  // takes out Qt's own options
    umbravue::app::QuitAfterFirstExpose profiledRun(application);
    const LaunchRequest request = readArguments(argc, argv);
    if (request.action == LaunchRequest::Action::UsageError) {
        std::cerr << "umbravue: " << request.error << "\n'umbravue --help' describes the usage.\n";
        return 2;
    }

    umbravue::ui::keepNoSettingsOnDisk();
    // A plain photo given by name is decoded on the other core while the windows are built,
    // under the name the viewer will ask for: its list holds absolute paths.
    std::optional<umbravue::imaging::PhotoDecodedAhead> givenPhoto;
    if (!request.files.empty() && umbravue::browse::classifyGivenFile(request.files.front()) ==
                                      umbravue::browse::GivenFileKind::PlainPhoto)
        givenPhoto.emplace(
            QFileInfo(umbravue::fromFsPath(request.files.front())).absoluteFilePath(),
            umbravue::ui::ViewerWindow::newViewerPhotoDecodeBound());
    umbravue::ui::MainWindow mainWindow;
    mainWindow.setLockAfter(request.lockAfterMinutes);
    // Closing the main window ends the program, also while the plain viewer is open.
    QObject::connect(&mainWindow, &umbravue::ui::MainWindow::closed, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    mainWindow.show();
    new umbravue::ui::SealedCostChoiceJob(&mainWindow, umbravue::cipher::programSessionWriting());
    if (!request.files.empty()) {
        // Once the loop runs, so the code window or the plain viewer opens over a shown window.
        const QString file = umbravue::fromFsPath(request.files.front());
        QTimer::singleShot(0, &mainWindow, [&mainWindow, &givenPhoto, file] {
            umbravue::ui::runCommand(&mainWindow,
                                     [&mainWindow, &file] { mainWindow.openGivenFile(file); });
            givenPhoto.reset();  // a decode the viewer did not take is not kept
        });
    }
    return application.exec();
}
