#pragma once
// The main window: browses the encrypted photos of a folder, decrypted in memory only, and
// hosts encryption, the code and help windows and the plain viewer. Closing it ends the
// program.
#include "fileops/TargetRules.h"
#include "ui/SaveTarget.h"
#include "ui/Unit7g.h"
#include "ui/ViewerFileCommands.h"
#include "ui/ViewerWindow.h"

#include <QPointer>

class QAction;
class QCheckBox;
class QMenu;
class QProgressBar;

namespace umbravue::ui {

class TForm7 : public ViewerWindow {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
    ~TForm7() override;

    void ipl() override;

    void Panel8Click();   // "Предосмотр"
    void Panel9Click();   // "Шифровать"
    void Panel14Click();  // "Просмотр": the plain viewer
    void mn8Click();      // "Код"
    void mn10Click();     // "Справка"
    void mn9Click();      // "Выход"
    void Timer2Timer();   // tells the desktop the user is active
    void mN4Click();  // "Копировать файл - стр. вверх": decrypted copy of the photo
    void mN5Click();  // "Переместить файл"
    void mN6Click();  // "Удалить файл"
    void mN7Click();  // "Дешифровать всё"

    TForm7g* plainViewer() const { return Form7g; }
    double photoAspect() const { return photoAspect_; }
    bool photoShown() const { return photoShown_; }

    // Controls a test or another window needs by name.
    ViewingArea* Panel1 = nullptr;
    QWidget* Panel13 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    PanelButton* Panel9 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    PanelButton* Panel14 = nullptr;
    QTimer* Timer2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mN1 = nullptr;
    QAction* mN2 = nullptr;
    QAction* mN3 = nullptr;
    QAction* mN4 = nullptr;
    QAction* mN5 = nullptr;
    QAction* mN6 = nullptr;
    QAction* mN7 = nullptr;
    QAction* mn8 = nullptr;
    QAction* mn10 = nullptr;
    QAction* mn9 = nullptr;

signals:
    void closed();

protected:
    bool readyToOpen() override;
    QString openFilter() const override;
    void enableAfterOpen(bool navigable) override;
    bool readyForFullScreen() override { return photoShown_; }
    void previewAction() override { Panel8Click(); }
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildOwnControls();
    void buildMenu();
    void buildKeys();
    void openCodeWindow();
    void placeProgressStrip();
    void showProgress(bool visible);
    void connectFileCommands();

    browse::PhotoList mainList_;
    // The plain viewer's list outlives the plain viewer window.
    browse::PhotoList plainList_;
    QPointer<TForm7g> Form7g;
    double photoAspect_ = 0.0;
    bool photoShown_ = false;
    // Folders the encryption dialogs start in; kept for the run only.
    QString LastSourceFolder;
    QString LastTargetFolder;
    // The folder of the last decrypted copy of one photo, for the run, and the export dialog.
    fileops::LastExportFolder LastExportFolder;
    WindowSaveDialog SaveDialog2;
    ViewerFileCommands fileCommands_{
        *this,
        {.moveRow = fileops::TargetRow::MoveMain, .releasePhoto = {}, .takesFocusBack = false}};
};

}  // namespace umbravue::ui
