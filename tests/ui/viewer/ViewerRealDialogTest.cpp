// The main window's Open action through Qt's own file dialog, as a user drives it.
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/services/QtPrompts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

TEST(MainWindowWithRealDialog, OpensAnEncryptedPhotoTypedIntoTheDialog)
{
    ProgramCode code{u"настоящий диалог"};
    QTemporaryDir folder;
    writeEncrypted(folder.filePath("a.zelt"), 40, 30, umbravue::cipher::programKeyTables());
    writeEncrypted(folder.filePath("b.zelt"), 40, 30, umbravue::cipher::programKeyTables());
    QtPrompts real;
    ScopedPrompts realDialogs(real);
    MainWindow window;
    window.show();

    QStringList filters;
    QString shownFilter;
    bool nonNative = false;
    whenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo"))
            shownFilter = types->itemText(0);
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Pasted rather than typed: no completion list pops up over the name box.
        name->setFocus();
        name->setText(folder.filePath("b.zelt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    window.openPhoto();

    EXPECT_TRUE(nonNative);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].startsWith("Зашифрованное фото (*.zelt)")) << filters[0].toStdString();
    // The user sees the description as written, not with the patterns a second time.
    EXPECT_EQ(shownFilter, "Зашифрованное фото (*.zelt)");
    EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(), folder.filePath("b.zelt"));
    EXPECT_EQ(window.findChild<QLabel*>("positionLabel")->text(), "1");
    EXPECT_TRUE(window.photoShown());
}

}  // namespace
