// The main window's lock: the program forgets the code and every decrypted picture when the
// session locks, before the machine sleeps, and after a while with no input.
#include "cipher/CodeEntry.h"
#include "cipher/KeyTables.h"
#include "fileops/ShownPhotoNames.h"
#include "imaging/FilePaths.h"
#include "ui/desktop/SessionLockWatch.h"
#include "ui/dialogs/CodeWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/services/IdleLockTimer.h"
#include "ui/services/Prompts.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/PhotoView.h"

#include <utility>

namespace umbravue::ui {

void MainWindow::watchForLocks()
{
    idleLock_ = new IdleLockTimer([this] { return inUseWithoutInput(); }, this);
    connect(idleLock_, &IdleLockTimer::idle, this, &MainWindow::lockProgram);
    auto* sessionLock = new SessionLockWatch(this);
    connect(sessionLock, &SessionLockWatch::sessionLocked, this, &MainWindow::lockProgram);
}

bool MainWindow::inUseWithoutInput() const
{
    const bool plainSlideshow = plainViewer_ && plainViewer_->slideshow().running();
    // Watching a video gives no input either.
    const bool video = videoPlaying() || (plainViewer_ && plainViewer_->videoPlaying());
    return slideshow().running() || plainSlideshow || video || runInProgress();
}

bool MainWindow::keepsDesktopAwake() const
{
    const bool locked = locks_ > 0 && !cipher::programKeyTables().codeEntered;
    if (locked) return false;
    const bool plainPhoto = plainViewer_ && plainViewer_->isVisible() && plainViewer_->holdsPhoto();
    return photoShown_ || plainPhoto || inUseWithoutInput();
}

void MainWindow::setLockAfter(int minutes)
{
    idleLock_->setInterval(minutes * 60 * 1000);
}

void MainWindow::lockProgram()
{
    if (runInProgress()) run_->requestStop();
    if (nameReading_) nameReading_->requestStop();
    stopForCommand();
    if (PreviewWindow* window = preview()) {
        window->close();
        window->discardSheet();
    }
    ++showRequests_;  // a photo whose key is being derived is not shown any more
    ++locks_;         // nor is a command that waits for a key carried out
    dropPhotosOnTheirWay();
    // The player stops reading the video before the keys it deciphers with are wiped.
    videoShow().stop();
    photoView()->clearPicture();
    photoShown_ = false;
    // No read of a photo runs from here on: it could learn a name after the names are wiped.
    const std::unique_lock keysChange(keysInUse_);
    // The names read from inside the photos go with the pictures: the status line names the
    // file, as a file manager does.
    const std::string named = std::exchange(statusPhoto_, {});
    const QString shownPath = std::exchange(statusPath_, {});
    if (!named.empty() && statusText().startsWith(shownPath))
        setStatus(fromFsPath(named) + statusText().mid(shownPath.size()));
    fileops::programShownPhotoNames().clear();
    cipher::forgetCode(cipher::programKeyTables(), cipher::programSealedKeyRing());
}

bool MainWindow::codeAtHand()
{
    if (cipher::programKeyTables().codeEntered) return true;
    return askCode() && cipher::programKeyTables().codeEntered;
}

bool MainWindow::askCode()
{
    // A new code reads the photos anew: nothing read under the old one stays or comes.
    dropPhotosOnTheirWay();
    bool accepted = false;
    {
        const std::unique_lock keysChange(keysInUse_);
        accepted = askForCode(this, cipher::programKeyTables());
    }
    if (accepted && !afterLockMessage_.isEmpty())
        prompts().showMessage(this, std::exchange(afterLockMessage_, {}));
    return accepted;
}

void MainWindow::tellRunEnd(std::uint64_t locksAtStart, bool stopped, const std::string& cutText,
                            const std::string& text)
{
    if (!stopped || locksAtStart == locks_) {
        if (!text.empty()) prompts().showMessage(this, QString::fromStdString(text));
        return;
    }
    const std::string told = text.empty() ? cutText : cutText + "\n" + text;
    if (cipher::programKeyTables().codeEntered) {  // entered again before the run stopped
        prompts().showMessage(this, QString::fromStdString(told));
        return;
    }
    if (!afterLockMessage_.isEmpty()) afterLockMessage_ += QLatin1Char('\n');
    afterLockMessage_ += QString::fromStdString(told);
}

}  // namespace umbravue::ui
