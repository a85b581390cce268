#pragma once
// The plain viewer: browses ordinary photos the way the main window browses encrypted ones,
// holds the current photo decoded between redraws, and hosts the photo tools. Created by the
// main window's "Просмотр"; there is at most one.
#include "ui/ViewerFileCommands.h"
#include "ui/ViewerWindow.h"

#include <QImage>

class QAction;
class QMenu;

namespace umbravue::ui {

class TForm7g : public ViewerWindow {
    Q_OBJECT
public:
    // The list belongs to the owner: it outlives this window.
    TForm7g(QWidget* owner, browse::PhotoList& list, QSize screenSize);
    ~TForm7g() override;

    void ipl() override;
    void Timer2Timer();
    void Panel8Click();  // "Предосмотр"
    // Lets go of the decoded photo; the next ipl reads the file again.
    void releasePhoto();
    void mn4Click();     // "Копировать файл"
    void mn5Click();     // "Переместить файл"
    void mn6Click();     // "Удалить файл"
    void Panel7Click();  // "Копировать": the copy, whether or not mn4 is enabled
    const ViewerFileCommands& fileCommands() const { return fileCommands_; }

    bool holdsPhoto() const { return held_; }
    int reloadMark() const { return reloadMark_; }
    QSize photoSize() const { return photoSize_; }
    double photoAspect() const { return photoAspect_; }
    bool imageShown() const { return imageShown_; }
    // How many times a photo file was decoded; redraws do not count.
    int decodeCount() const { return decodeCount_; }

    ViewingArea* Panel13 = nullptr;
    PanelButton* Panel7 = nullptr;
    PanelButton* Panel1 = nullptr;
    QTimer* Timer2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mn1 = nullptr;
    QAction* mn2 = nullptr;
    QAction* mn3 = nullptr;
    QAction* mn4 = nullptr;
    QAction* mn5 = nullptr;
    QAction* mn6 = nullptr;
    QAction* mn7 = nullptr;
    QAction* mn8 = nullptr;
    QAction* mn10 = nullptr;
    QAction* pG1 = nullptr;
    QAction* F1 = nullptr;
    QAction* mn11 = nullptr;

signals:
    void closed();

protected:
    QString openFilter() const override;
    void openDialogCancelled() override;
    void photoListOpened() override { reloadMark_ = 1; }
    void enableAfterOpen(bool navigable) override;
    void positionChanged() override { reloadMark_ = 1; }
    bool readyForFullScreen() override;
    void afterFullScreenToggle() override;
    void previewAction() override { Panel8Click(); }
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildOwnControls();
    void buildMenu();
    void buildKeys();
    bool loadCurrentPhoto();
    void connectFileCommands();

    QImage heldPhoto_;
    bool held_ = false;
    int reloadMark_ = 1;
    QSize photoSize_;
    double photoAspect_ = 0.0;
    bool imageShown_ = false;
    bool skipOne_ = false;
    int decodeCount_ = 0;
    ViewerFileCommands fileCommands_{*this,
                                     {.moveRow = fileops::TargetRow::MovePlain,
                                      .releasePhoto = [this] { releasePhoto(); },
                                      .takesFocusBack = true}};
};

}  // namespace umbravue::ui
