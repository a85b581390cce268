#pragma once
// What the two viewer windows share: the viewing area with the photo and the two labels,
// the button bar with its collapsible interval choices, the photo list, navigation and the
// slideshow, full screen, the Open action with its dialog and dropped files, and the
// table-driven keyboard map. MainWindow (encrypted photos) and PlainViewer (plain photos) add only
// what differs: how a photo is read and drawn, which files are listed, their own buttons,
// menus and keys.
#include "browse/Fit.h"
#include "browse/PhotoFolderScan.h"
#include "browse/PhotoList.h"
#include "browse/Slideshow.h"
#include "fileops/ScreenPhotoLoader.h"
#include "ui/preview/PreviewHost.h"
#include "ui/services/KeyMap.h"
#include "ui/viewer/ViewerFileCommands.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QTimer;

namespace umbravue::ui {

class KeyCapture;
class PanelButton;
class PreviewWindow;
class PhotoView;
class VideoShow;
class ViewingArea;

// Status texts of the label under the photo; each begins with 21 spaces.
inline constexpr const char* NoFileStatus = "                     НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН";
inline constexpr const char* OtherCodeStatus =
    "                     ФОТО ЗАШИФРОВАННО ДРУГИМ КОДОМ";
inline constexpr const char* DamagedStatus = "                     ФАЙЛ ПОВРЕЖДЁН";
// A photo of the older format while only sealed photos are read.
inline constexpr const char* NotAuthenticatedStatus =
    "                     ПОДЛИННОСТЬ НЕ ПРОВЕРЕНА: ФОТО СТАРОГО ФОРМАТА";

inline constexpr const char* NoSuchFileMessage = "Файла с этим именем в этой папке нет.";

// Width of the interval choices collapsed (only "Руч." visible) and expanded.
inline constexpr int ChoicesCollapsedWidth = 48;
inline constexpr int ChoicesExpandedWidth = 257;

class ViewerWindow : public QWidget, public PreviewHost {
    Q_OBJECT
public:
    // The largest picture a viewer yet to be made on the primary screen decodes a photo to.
    static QSize newViewerPhotoDecodeBound();
    // Where the shared buttons of the bar sit (x inside the bar) and how much room the bar
    // and the labels take under the viewing area.
    struct BarPlan {
        int barWidth;
        int collapseX, choicesX, previewX, backX, stopX, forwardX, forwardEndX;
        int openX, openEndX;
        int roomUnderView;  // client height minus the viewing area's height
    };

    ~ViewerWindow() override;

    QWidget& previewParent() override { return *this; }
    browse::PhotoList& photoList() override { return list_; }
    const browse::Slideshow& slideshow() const { return slideshow_; }
    bool inFullScreen() const { return fullScreen_; }

    // Navigation and slideshow.
    void goForward();      // "Вперёд"
    void stopSlideshow();  // "Стоп"
    void goBack();         // "Назад"
    void advanceSlideshow();
    // A radio button was checked (by a click or a key): its interval, or manual mode.
    void applyIntervalChoice(QRadioButton* choice);
    // The stop action that every command on the photos runs first: the timer stops and the
    // buttons take the stopped colours, whatever the mode.
    void stopForCommand();

    void toggleIntervalChoices();  // "< >": collapse or expand the interval choices
    void toggleFullScreen();       // also the M key and a double click on the photo
    // "Предосмотр"; each viewer has its own.
    virtual void openPreview() = 0;
    // The preview window while it exists (shown, or hidden with its sheet built).
    PreviewWindow* preview() const;

    // The Open action; a pending drop is opened without the dialog.
    void openPhoto();
    // The current photo's file commands, the same in both viewers.
    void movePhoto();    // "Переместить файл"
    void deletePhoto();  // "Удалить файл"
    const ViewerFileCommands& fileCommands() const { return fileCommands_; }

    // A file dropped onto the window; only files the window lists are taken.
    void dropFile(const QString& path);
    bool dropPending() const { return pendingDrop_.has_value(); }

    // Shows the photo at the list's position.
    virtual void showCurrentPhoto() = 0;

    // A video on screen plays: the window is in use without input, as in a slideshow.
    bool videoPlaying() const;

    // The window's one key handler; true when the key was taken.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // The reads of the photos on their way to the screen, and of those decoded ahead.
    const fileops::ScreenPhotoLoader& photoLoader() const { return *loader_; }

protected:
    ViewerWindow(QWidget* parent, browse::PhotoList& list, browse::ViewerKind kind,
                 const BarPlan& plan, const QColor& viewColor,
                 ViewerFileCommands::Traits fileTraits);

    // The plain viewer's copy of the current photo.
    void copyCurrentPhoto();
    // Shows the preview window again, or a new one made by create.
    void showPreview(const std::function<PreviewWindow*()>& create);

    // A bar button at x, as wide as the room up to nextX (the next button or the bar's end).
    PanelButton* addBarButton(const QString& name, const QString& caption, const QString& hint,
                              int x, int nextX);
    void placeInBar(QWidget* control, int x, int nextX);
    // The radio buttons in the order "Руч.", "1", "2", "3", "5", "10", "20".
    const std::array<QRadioButton*, 7>& choices() const { return choices_; }
    void setKeyMap(KeyMap keys) { keys_ = std::move(keys); }
    // Bindings both windows have: arrows, M, Enter/Space; each window adds its own.
    KeyMap sharedKeys();
    // Digit keys that check the radio buttons, in the order of choices().
    void addChoiceKeys(KeyMap& keys, const std::array<int, 7>& digitKeys);
    // "Назад", "Стоп", "Вперёд" of a popup menu: enabled after an Open action of a list of
    // more than one photo, and acting only while their bar buttons do.
    void addNavigationItems(QMenu& menu);
    void enableNavigationItems();

    // Differences between the windows.
    virtual bool readyToOpen() { return true; }
    virtual QString openFilter() const = 0;  // the open dialog's filter
    virtual void openDialogCancelled() {}
    // Puts a freshly scanned list in the order the window shows it, then calls `open`, at once
    // or later from the event loop; until then the window keeps its old list. As scanned by
    // default.
    virtual void orderNewList(const std::shared_ptr<browse::PhotoList>& scanned,
                              const std::function<void()>& open);
    virtual void photoListOpened() {}                  // after the scan and the find
    virtual void enableAfterOpen(bool navigable) = 0;  // navigable: the list is not one photo
    virtual void positionChanged() {}                  // before a step shows its photo
    virtual bool readyForFullScreen() = 0;
    // A video's frames have this upright size: the window fits the view to them.
    virtual void fitVideo(QSize frameSize) = 0;
    virtual void afterFullScreenToggle() {}
    // Whether a neighbour is decoded ahead: not when reading it would first take long work
    // that the user did not ask for.
    virtual bool decodesAhead(const std::string& /*path*/) const { return true; }

    // A photo the decoder could not read: the status line shows its path and position, the
    // view no picture. Gives the error that ends showing it.
    std::runtime_error photoNotShown(const QString& path, const QString& reason);

    void fitImage(double aspect, browse::Centring centring);

    // How this window reads a photo for the screen (on a worker thread); set once, by the
    // window's constructor.
    void readPhotosWith(fileops::ScreenPhotoLoader::Read read);
    // Asks for the current photo at the decode bound; `landed` gets it on this thread, at once
    // when it was decoded ahead, and its error goes to the error box. The neighbours are then
    // decoded ahead in the direction of the last step.
    void requestCurrentPhoto(fileops::ScreenPhotoLoader::Landed landed);
    // The current photo is shown without a read (a video): the one asked for before does not
    // come, and the neighbours are decoded ahead.
    void shownWithoutRead();
    // Forgets the photo on its way and every picture ahead (the lock, a folder, closing).
    void dropPhotosOnTheirWay();
    // Stops the reads and waits for the one under way: a window whose reader uses its own
    // members calls this first in its destructor.
    void endPhotoReads();
    // A picture decoded smaller than the photo area now needs, of a photo that is larger:
    // one decoded ahead for a smaller area.
    bool pictureTooSmall(QSize picture, QSize fullSize) const;
    QSize viewSize() const;
    void setStatus(const QString& text);
    const QString& statusText() const { return statusText_; }
    // Writes the list's position into the position label and places it.
    void showListPosition();
    void showPosition();
    void fitStatus();
    void centreBar();
    void paintButtons();
    void paintButtons(browse::ButtonScheme scheme);

    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    ViewingArea* viewingArea() const { return viewingArea_; }
    PhotoView* photoView() const { return photoView_; }
    VideoShow& videoShow() const { return *videoShow_; }
    QWidget* buttonBar() const { return buttonBar_; }
    QSize screenSize() const { return screenSize_; }
    // The largest picture a photo is decoded to: the screen in device pixels, so a HiDPI
    // screen shows the photo at its own resolution.
    QSize photoDecodeBound() const;
    void setScreenSize(QSize size) { screenSize_ = size; }

private:
    void buildBar(const BarPlan& plan);
    void buildChoices();
    void placeChoices();
    void carryOut(const browse::Reaction& reaction);
    void openPath(const QString& path);
    void openList(const browse::PhotoList& opened);
    std::optional<QString> askPhotoToOpen();
    bool takesDroppedFile(const QString& path) const;
    void enterFullScreen();
    void leaveFullScreen();
    void layOut();
    void planPhotosAhead();
    void paintChangesNow();

    ViewingArea* viewingArea_ = nullptr;
    PhotoView* photoView_ = nullptr;
    VideoShow* videoShow_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QString statusText_;  // the whole path or status; the label may show it shortened
    QLabel* positionLabel_ = nullptr;
    QFrame* buttonBar_ = nullptr;
    PanelButton* collapseButton_ = nullptr;
    QFrame* intervalChoices_ = nullptr;
    PanelButton* previewButton_ = nullptr;
    PanelButton* backButton_ = nullptr;
    PanelButton* stopButton_ = nullptr;
    PanelButton* forwardButton_ = nullptr;
    PanelButton* openButton_ = nullptr;
    QTimer* slideshowTimer_ = nullptr;
    QAction* backAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QAction* forwardAction_ = nullptr;
    QSize screenSize_;

    browse::PhotoList& list_;
    browse::ViewerKind kind_;
    browse::Slideshow slideshow_;
    std::array<QRadioButton*, 7> choices_{};
    KeyMap keys_;
    KeyCapture* keyCapture_ = nullptr;
    int roomUnderView_ = 0;
    std::optional<QString> pendingDrop_;
    bool fullScreen_ = false;
    QRect savedGeometry_;
    Qt::WindowFlags savedFlags_;
    ViewerFileCommands fileCommands_;
    QPointer<PreviewWindow> preview_;
    std::unique_ptr<fileops::ScreenPhotoLoader> loader_;
    browse::Direction direction_ = browse::Direction::Forward;
    QTimer* aheadTimer_ = nullptr;  // plans the pictures ahead again once a resize settles
    QSize aheadArea_;               // the photo area the pictures ahead were planned for
};

}  // namespace umbravue::ui
