#pragma once
// The plain viewer: browses ordinary photos the way the main window browses encrypted ones,
// holds the current photo decoded between redraws, and hosts the photo tools. Created by the
// main window's "Просмотр"; there is at most one.
#include "imaging/PhotoRotation.h"
#include "ui/viewer/ViewerFileCommands.h"
#include "ui/viewer/ViewerWindow.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <filesystem>

class QAction;
class QMenu;

namespace umbravue::ui {

class DesktopCalls;

class PlainViewer : public ViewerWindow {
    Q_OBJECT
public:
    // The list belongs to the owner: it outlives this window.
    PlainViewer(QWidget* owner, browse::PhotoList& list, QSize screenSize);
    ~PlainViewer() override;

    void showCurrentPhoto() override;
    // The refit timer's tick after a resize: lets the skipped tick pass, then redraws.
    void refitAfterResize();
    void openPreview() override;  // "Предосмотр"
    // The photo chosen in the preview, read anew from its file.
    void showPickedPhoto(bool byKeyboard) override;
    // Lets go of the decoded photo; the next showCurrentPhoto reads the file again.
    void releasePhoto();
    // "Копировать файл", and the "Копировать" button whether or not that item is enabled.
    void copyPhoto();
    // "Сжать фото", "Преобразовать, коп. перем. файлы", "Масштабировать фото": stop, let go
    // of the photo, then the tool's window, modal; nothing more while it is open.
    void openCompressWindow();
    void openConvertWindow();
    void openScaleWindow();
    void rotateRight();  // "Повернуть вправо - G"
    void rotateLeft();   // "Повернуть влево - F"
    // Turns the current photo's file a quarter turn in place and shows it again.
    void rotateCurrentPhoto(imaging::RotateDirection direction);
    // "Обои", and F2 or its menu item while the button is enabled.
    void setAsWallpaper();
    // The desktop the wallpaper goes to; tests stand in for it.
    void setDesktopCalls(DesktopCalls& desktop) { desktop_ = &desktop; }

    bool holdsPhoto() const { return held_; }
    QSize photoSize() const { return photoSize_; }
    // How many times a photo file was decoded; redraws do not count.
    int decodeCount() const;

signals:
    void closed();

protected:
    QString openFilter() const override;
    void openDialogCancelled() override;
    void photoListOpened() override { reloadNeeded_ = true; }
    void enableAfterOpen(bool navigable) override;
    void positionChanged() override { reloadNeeded_ = true; }
    bool readyForFullScreen() override;
    // A video is never decoded ahead: it may be gigabytes, and it shows no decoded picture.
    bool decodesAhead(const std::string& path) const override;
    void fitVideo(QSize frameSize) override;
    void afterFullScreenToggle() override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildOwnControls();
    void buildMenu();
    void buildKeys();
    // The current photo from its file: the held one is shown until it comes.
    void requestCurrentPhoto();
    void takeDecodedPhoto(fileops::ScreenPhoto photo);
    void showHeldPhoto();
    bool showVideo(const std::filesystem::path& path);
    void stopVideo();
    // A video is neither turned nor made the wallpaper: true after telling the user so.
    bool refusedAsVideo(const std::filesystem::path& path);
    void connectFileCommands();
    void connectToolItems();
    // Stops, lets go of the photo and shows the tool made by makeWindow modally, unless
    // that tool's window is open already.
    template <typename MakeWindow> void openTool(QPointer<QDialog>& window, MakeWindow makeWindow);
    void connectPhotoTurns();

    PanelButton* copyButton_ = nullptr;
    PanelButton* wallpaperButton_ = nullptr;
    QTimer* refitTimer_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* moveAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* compressAction_ = nullptr;
    QAction* convertAction_ = nullptr;
    QAction* scaleAction_ = nullptr;
    QAction* rotateRightAction_ = nullptr;
    QAction* rotateLeftAction_ = nullptr;
    QAction* wallpaperAction_ = nullptr;
    QPointer<QDialog> compressWindow_;
    QPointer<QDialog> convertWindow_;
    QPointer<QDialog> scaleWindow_;

    QImage heldPhoto_;
    bool held_ = false;
    std::filesystem::path videoPath_;  // the video on show
    // The current photo must be read from its file again before it is shown: another photo
    // was chosen, or the held one is stale or failed.
    bool reloadNeeded_ = true;
    QSize photoSize_;
    double photoAspect_ = 0.0;
    bool imageShown_ = false;
    bool skipOne_ = false;
    DesktopCalls* desktop_ = nullptr;  // nullptr: the desktop the program runs on
};

}  // namespace umbravue::ui
