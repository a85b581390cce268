// The main window's Open action through Qt's own file dialog, as a user drives it.
#include "ViewerTestSupport.h"

#include "ui/QtPrompts.h"
#include "ui/Unit7.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// Two encrypted files are written and the second is chosen, so the expected position 1 shows that
// the folder was listed and not just the chosen file.
TEST(MainWindowWithRealDialog, OpensAnEncryptedPhotoTypedIntoTheDialog)
{
    // The code is entered before the files are written, because they are encrypted with the
    // program's current key tables.
    ProgramCode code{u"настоящий диалог"};
    QTemporaryDir folder;
    writeEncrypted(folder.filePath("a.zelt"), 40, 30, umbravue::cipher::ProgramKeyTables());
    writeEncrypted(folder.filePath("b.zelt"), 40, 30, umbravue::cipher::ProgramKeyTables());
    QtPrompts real;
    ScopedPrompts realDialogs(real);
    TForm7 window;
    window.show();

    QStringList filters;
    bool nonNative = false;
    // Must be arranged before the click, which does not return until the modal dialog has closed.
    // The results are copied out because the dialog cannot be inspected afterwards.
    whenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A failed ASSERT inside this callback returns from the callback alone; the test body
        // continues.
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Pasted rather than typed: no completion list pops up over the name box.
        name->setFocus();
        name->setText(folder.filePath("b.zelt"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    window.Panel6Click();

    // The file name box looked up above is a child widget of Qt's own dialog, which a native one
    // would not offer.
    EXPECT_TRUE(nonNative);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].startsWith("Зашифрованное фото (*.zelt)")) << filters[0].toStdString();
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), folder.filePath("b.zelt"));
    EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "1");
    EXPECT_TRUE(window.photoShown());
}

}  // namespace
