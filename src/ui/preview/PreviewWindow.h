#pragma once
// What the two preview windows "Предосмотр" share: the thumbnail sheet of the viewer's list in
// a scroll box, built cell by cell when the window is shown, stopped with Ctrl and paged with B
// and N; the bottom bar with its legend and the black count box; the pop-up menu and the
// keyboard map; picking the photo under the pointer, showing it in the viewer, its name and
// size. EncryptedPreview and PlainPreview add how one photo's thumbnail is read, their copy
// command and how the viewer shows the chosen photo.
//
// A built sheet is kept when the window closes (the window is only hidden, with its scroll
// position); an unbuilt one goes with the window. Closed during its build, the window stops
// the build before its next cell and goes once it has stopped. The viewer discards the sheet
// when it opens another folder.
#include "browse/PhotoList.h"
#include "browse/ThumbnailSheet.h"
#include "ui/preview/PreviewHost.h"
#include "ui/services/KeyMap.h"
#include "ui/services/SaveTarget.h"

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace umbravue::ui {

class KeyCapture;
class SheetView;

inline constexpr const char* PreviewLegend =
    "Просмотр - Пробел, Курсор - Стрелка, Полоса прокрутки - Z, X, Выход - Enter, Копировать - "
    "C, Имя - V, Остановить загрузку - Ctrl, Загрузка вперёд - B, Загрузка назад - N ";

// Pixels the arrow keys move the pointer, Z and X scroll the sheet, and one wheel message
// scrolls it.
inline constexpr int PointerStep = 5;
inline constexpr int ScrollKeyStep = 10;
inline constexpr int WheelStep = 8;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    ~PreviewWindow() override;

    const browse::ThumbnailSheet& sheet() const { return sheet_; }
    SheetView* sheetView() const { return sheetView_; }
    // A build is under way: it draws a cell each time the event loop runs and its thumbnail
    // is loaded.
    bool building() const { return build_ != nullptr; }
    // How many thumbnails were drawn from their files; showing a kept sheet again draws none.
    int thumbnailLoads() const { return thumbnailLoads_; }

    // Starts drawing up to one portion of the list, cell by cell; nothing while the sheet is
    // built or building, or while the window is hidden.
    void buildThumbnailSheet();
    void pageForward();  // B: the next portion
    void pageBack();     // N: the portion before
    // The hit test at the pointer: on a photo whose file exists, it becomes the viewer's
    // current photo. True on a hit.
    bool pickPhotoUnderPointer();
    // The photo under the pointer in the viewer, the preview closed (Space, double-click).
    void showInViewer(bool byKeyboard = true);
    virtual void copyPhoto() = 0;  // "Копировать - C"
    void showPhotoInfo();          // "Имя - V": folder, name, size and position
    void scrollSheetBy(int dy);    // Z, X
    // The arrow keys: the pointer moves, or where the display platform forbids that (Wayland),
    // the sheet's own aim point and its highlighted cell do, within the same limits.
    void movePointerBy(int dx, int dy);
    // Where the keys and the menu aim, in screen pixels: the pointer, or the aim point.
    QPoint aimPosition() const;
    // The list position of the cell under a point of the screen, by the sheet's hit test.
    std::optional<int> cellAt(QPoint global) const;
    // The viewer opened another folder: the sheet is cleared and the window goes.
    void discardSheet();

    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // Limits of the pointer moves of the arrow keys, in screen pixels.
    int cursorLimitX() const { return cursorLimitX_; }
    int cursorLimitY() const { return cursorLimitY_; }

signals:
    // The window goes: it is deleted once control is back in the event loop.
    void gone();

protected:
    PreviewWindow(PreviewHost& host, const char* objectName, Qt::WindowFlags flags);

    // Loads one photo's thumbnail fitted for its cell. Throws as fileops' thumbnail loads do;
    // a photo the sheet cannot show gets an empty frame and the build goes on. Runs on worker
    // threads while a sheet builds, several at once, and may run while the window is being
    // destroyed: it holds nothing of the window.
    using ThumbnailLoad = std::function<QImage(const std::string& path)>;
    virtual ThumbnailLoad thumbnailLoad() const = 0;
    // The layout a build is about to draw.
    virtual void sheetPlanned(const browse::SheetLayout&) {}
    // What "Имя - V" tells of a photo besides its folder and position.
    struct PhotoDescription {
        QString name;  // with whatever the window adds after it
        std::uint64_t size = 0;
    };
    using TellDescription = std::function<void(const PhotoDescription&)>;
    // Calls `tell` at once, or later from the event loop when a key must be derived first. A
    // plain photo: its file's name and size. Throws base::FileError when the file cannot be
    // opened.
    virtual void describePhoto(const std::filesystem::path& path, const TellDescription& tell);
    // After a hit: the viewer shows its current photo and the preview closes. byKeyboard is
    // false for a double-click.
    void showChosenPhoto(bool byKeyboard);

    browse::PhotoList& list() const;
    // The photo the last hit test found, for a command that copies it; nothing when no cell
    // was hit, and "no such file" said when its file is gone.
    std::optional<std::filesystem::path> photoToCopy();
    browse::ThumbnailSheet& sheetState() { return sheet_; }
    QMenu& contextMenu() const { return *contextMenu_; }
    void addKey(KeyBinding binding) { keys_.push_back(std::move(binding)); }
    WindowSaveDialog& copyDialog() { return copyDialog_; }
    // The cell at origin drawn anew from its photo's file.
    void redrawCell(const std::filesystem::path& path, browse::CellOrigin origin);
    QImage countedLoad(const std::filesystem::path& path);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BuildJob;

    void buildControls();
    void buildMenu();
    void buildKeys();
    void fitToScreen();
    void layOut();
    void resizeEvent(QResizeEvent* event) override;
    // The build's steps, each posted to the window's event loop; posting is safe from any thread.
    void postBuildStep();
    void stepBuild();
    // Draws the thumbnail of the cell begun last if it is loaded; false while it is not.
    bool drawLoadedCell(BuildJob& job);
    void followRows(int rowsBefore);  // the box follows the rows as they are drawn
    void finishBuild();
    void dropBuild();  // a cell failed: the build goes, the sheet stays unbuilt
    void discard();    // the window goes once control is back in the event loop
    int scrollBoxWidth() const;
    bool aimsWithHighlight() const;
    void startAim();
    void updateHighlight();

    PreviewHost& host_;
    QScrollArea* scrollArea_ = nullptr;
    SheetView* sheetView_ = nullptr;
    QWidget* legendBar_ = nullptr;
    QLabel* legendLabel_ = nullptr;
    QWidget* countBox_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* infoAction_ = nullptr;
    QAction* viewAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* pageForwardAction_ = nullptr;
    QAction* pageBackAction_ = nullptr;
    KeyCapture* keyCapture_ = nullptr;
    KeyMap keys_;
    WindowSaveDialog copyDialog_;

    browse::ThumbnailSheet sheet_;
    // Where the keys aim when the pointer cannot be moved; follows the mouse over the sheet.
    std::optional<QPoint> aim_;
    int cursorLimitX_ = 0;
    int cursorLimitY_ = 0;
    int thumbnailLoads_ = 0;
    std::unique_ptr<BuildJob> build_;  // the build under way, if any
};

}  // namespace umbravue::ui
