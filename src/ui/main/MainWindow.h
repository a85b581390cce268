#pragma once
// The main window: browses the encrypted photos of a folder, decrypted in memory only, and
// hosts encryption, the code and help windows and the plain viewer. Closing it ends the
// program.
#include "fileops/EncryptedPhotoSource.h"
#include "fileops/TargetRules.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/services/SaveTarget.h"
#include "ui/services/WindowJob.h"
#include "ui/viewer/ViewerFileCommands.h"
#include "ui/viewer/ViewerWindow.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <shared_mutex>

class QAction;
namespace umbravue::ui {
class IdleLockTimer;
}
class QCheckBox;
class QMenu;
class QProgressBar;

namespace umbravue::ui {

class MainWindow : public ViewerWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void showCurrentPhoto() override;

    void openPreview() override;  // "Предосмотр"
    // After the preview: a full-screen window stays above the others again.
    void takeTopPlaceBack();
    void showPickedPhoto(bool byKeyboard) override;
    void encryptPhotos();    // "Шифровать"
    void openPlainViewer();  // "Просмотр": the plain viewer
    void openCodeWindow();   // "Код": stops, then the code window
    void openHelp();         // "Справка": the slideshow goes on
    void exportPhoto();  // "Копировать файл - стр. вверх": decrypted copy of the photo
    void exportAllPhotos();  // "Дешифровать всё"
    // A file named at start: an encrypted photo opens here, an ordinary one in the plain viewer.
    void openGivenFile(const QString& path);

    PlainViewer* plainViewer() const { return plainViewer_; }
    // A batch encryption or an export of all photos runs.
    bool runInProgress() const { return WindowJob::isRunning(run_); }
    bool photoShown() const { return photoShown_; }

    // The program locks itself when the session locks or the machine sleeps, and after this
    // long with no input in its windows while no slideshow or run goes on (0, as until it is
    // set: never).
    void setLockAfter(int minutes);
    IdleLockTimer& idleLock() const { return *idleLock_; }
    // Stops a run after its photo, as Ctrl does, drops every decrypted picture and forgets
    // the code: the next command that deciphers asks for it again.
    void lockProgram();

signals:
    void closed();

protected:
    bool readyToOpen() override;
    QString openFilter() const override;
    void enableAfterOpen(bool navigable) override;
    // A folder of photos whose names are sealed inside opens once their names are read.
    void orderNewList(const std::shared_ptr<browse::PhotoList>& scanned,
                      const std::function<void()>& open) override;
    bool readyForFullScreen() override { return photoShown_; }
    // A sealed photo whose key is not yet derived waits until the user steps onto it.
    bool decodesAhead(const std::string& path) const override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void fitVideo(QSize frameSize) override;

private:
    void showVideo(std::unique_ptr<fileops::EncryptedPhotoSource> source, const std::string& path);
    void buildOwnControls();
    void buildMenu();
    void buildKeys();
    void placeProgressStrip();
    void showProgress(bool visible);
    void connectFileCommands();
    void watchForLocks();
    // A slideshow of either viewer or a run goes on: the program is in use without input.
    bool inUseWithoutInput() const;
    // Whether the activity tick tells the desktop the user is active: while a photo is shown
    // or the program is in use without input, never while it is locked (from a lock until a
    // code is given again), so that the desktop's own idle lock follows the program's.
    bool keepsDesktopAwake() const;
    // The code, asked for when the program has none (never entered, or forgotten by a lock);
    // false when the user closed the code window without one.
    bool codeAtHand();
    // The code window; once a code is accepted, the user hears of a run the lock cut short.
    bool askCode();
    // A run's end as the user is to hear it: now, or when the code is entered again when the
    // lock cut the run short (a message on a locked screen would tell of the photos).
    void tellRunEnd(std::uint64_t locksAtStart, bool stopped, const std::string& cutText,
                    const std::string& text);
    bool deriveKeyFirst(std::function<void()> then);
    // The current photo as its read gave it: its picture and name, or its status.
    void showRead(fileops::ScreenPhoto photo);
    QString statusPathOf(const std::string& photo);

    QWidget* progressStrip_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    PanelButton* encryptButton_ = nullptr;
    QCheckBox* wholeFolderCheckBox_ = nullptr;
    PanelButton* plainViewerButton_ = nullptr;
    QTimer* activityTimer_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* exportPhotoAction_ = nullptr;
    QAction* moveAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* exportAllAction_ = nullptr;
    QAction* codeAction_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* exitAction_ = nullptr;

    browse::PhotoList mainList_;
    // The plain viewer's list outlives the plain viewer window.
    browse::PhotoList plainList_;
    QPointer<PlainViewer> plainViewer_;
    double photoAspect_ = 0.0;
    QSize photoFullSize_;
    // The photo whose name the status line shows, and the path shown for it: a lock puts its
    // name on disk in place of the name sealed inside it.
    std::string statusPhoto_;
    QString statusPath_;
    bool photoShown_ = false;
    // Held shared by each read of a photo, and alone while the keys change (the lock, the code
    // window), so no read sees keys half changed.
    std::shared_mutex keysInUse_;
    // Folders the encryption dialogs start in; kept for the run only.
    QString lastSourceFolder_;
    QString lastTargetFolder_;
    // The folder of the last decrypted copy of one photo, for the run, and the export dialog.
    fileops::LastExportFolder lastExportFolder_;
    WindowSaveDialog exportDialog_;
    QPointer<WindowJob> run_;  // the batch encryption or export of all photos under way
    // Reads the names sealed in the photos of a folder being opened; the latest open wins.
    QPointer<WindowJob> nameReading_;
    std::uint64_t openRequests_ = 0;
    // Counts the requests to show a photo: a key derived off this thread shows its photo
    // only when no later request came meanwhile.
    std::uint64_t showRequests_ = 0;
    std::uint64_t locks_ = 0;   // how often the program locked
    QString afterLockMessage_;  // told when the code is entered again
    IdleLockTimer* idleLock_ = nullptr;
};

}  // namespace umbravue::ui
