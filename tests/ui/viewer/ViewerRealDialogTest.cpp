// Qt's own file dialogs as the user sees them: the main window's Open action driven through
// one, and the columns of the save dialog.
#include "ui/support/ViewerTestSupport.h"

#include "fileops/FileMessages.h"
#include "ui/main/MainWindow.h"
#include "ui/services/QtPrompts.h"
#include "ui/support/WindowRuns.h"
#include "ui/tools/CompressWindow.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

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
    EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(),
              folder.filePath("b.zelt") + viewer_test::OlderFormatMark);
    EXPECT_EQ(window.findChild<QLabel*>("positionLabel")->text(), "1");
    EXPECT_TRUE(window.photoShown());
}

TEST(SaveDialog, DetailedViewHasNoTypeColumnAndShowsSizesAndDatesWholeInRussian)
{
    QTemporaryDir folder;
    // Sizes that read longest in each unit: four digits and a decimal.
    const QList<qint64> sizes{2, 5, 1023, 1023 * 1024 + 1000, 1023 * 1024 * 1024 + 1000 * 1024};
    for (qint64 size : sizes) {
        QFile file(folder.filePath(QString("photo%1.jpg").arg(size)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));  // sparse: no megabytes written
        // A date that reads long in any format: two-digit day, month and hour.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2027, 12, 28), QTime(20, 58)),
                                     QFileDevice::FileModificationTime));
    }
    QtPrompts real;
    bool typeHidden = false;
    QStringList cut;
    QStringList notRussian;
    int checked = 0;
    int sidewaysScroll = -1;
    whenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(view, nullptr);
        // The view may show the file system model through a proxy.
        auto* proxy = qobject_cast<QAbstractProxyModel*>(view->model());
        auto* files = qobject_cast<QFileSystemModel*>(proxy ? proxy->sourceModel() : view->model());
        ASSERT_NE(files, nullptr);
        const auto shown = [&](const QString& path, int column) {
            const QModelIndex index = files->index(path, column);
            return (proxy ? proxy->mapFromSource(index) : index).data().toString();
        };
        typeHidden = view->header()->isSectionHidden(2);
        // The item view elides a text that leaves less than this margin on each side.
        const int margin =
            view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const auto fits = [&](const QString& text, int column) {
            return view->fontMetrics().horizontalAdvance(text) + 2 * margin <=
                   view->header()->sectionSize(column);
        };
        for (qint64 size : sizes) {
            const QString path = folder.filePath(QString("photo%1.jpg").arg(size));
            QString sizeText;
            QString dateText;
            EXPECT_TRUE(QTest::qWaitFor([&] {
                sizeText = shown(path, 1);
                dateText = shown(path, 3);
                return !sizeText.isEmpty() && !dateText.isEmpty();
            }));
            ++checked;
            if (!fits(sizeText, 1)) cut << sizeText;
            if (!fits(dateText, 3)) cut << dateText;
            // The word after the number is Russian.
            const QString unit = sizeText.section(' ', -1);
            if (unit.isEmpty() || !std::ranges::all_of(unit, [](QChar c) {
                    return c.script() == QChar::Script_Cyrillic;
                }))
                notRussian << sizeText;
        }
        // The three columns side by side, nothing to scroll to.
        sidewaysScroll = view->horizontalScrollBar()->maximum();
        dialog->reject();
    });
    EXPECT_EQ(real.saveFile(nullptr, {.proposedName = folder.filePath("copy.jpg")}), std::nullopt);
    EXPECT_EQ(sidewaysScroll, 0);
    EXPECT_TRUE(typeHidden);
    EXPECT_EQ(checked, int(sizes.size()));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_TRUE(notRussian.isEmpty()) << notRussian.join(", ").toStdString();
}

// A name with double quotes is the name written, whether the dialog proposes it or the user
// types it; a folder typed with quotes is entered, as any folder is.
TEST(SaveDialog, ConfirmsANameWithDoubleQuotesAsItStands)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("\"альбом\""));
    struct Case {
        QString proposed;
        QStringList typed;  // each typed and confirmed in turn; none: the proposal confirmed
        QString written;
    };
    const Case cases[] = {
        {"my photo \"one\".jpg", {}, "my photo \"one\".jpg"},
        {"copy.jpg", {"\"кот\" и \"пёс\".png"}, "\"кот\" и \"пёс\".png"},
        {"copy.jpg", {"\"без расширения\""}, "\"без расширения\".jpg"},
        {"copy.jpg", {"\"альбом\"", "внутри \"альбома\".jpg"}, "\"альбом\"/внутри \"альбома\".jpg"},
        {"plain.jpg", {}, "plain.jpg"},
    };
    QtPrompts real;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed.toStdString());
        whenModalShows([&](QWidget* modal) {
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setFocus();
            if (c.typed.isEmpty()) QTest::keyClick(name, Qt::Key_Return);
            for (const QString& text : c.typed) {
                name->setText(text);
                QTest::keyClick(name, Qt::Key_Return);
            }
            if (modal->isVisible()) {
                ADD_FAILURE() << "the dialog did not take " << name->text().toStdString();
                qobject_cast<QDialog*>(modal)->reject();
            }
        });
        const std::optional<QString> chosen = real.saveFile(
            nullptr,
            {.folder = folder.path(), .proposedName = c.proposed, .defaultExtension = "jpg"});
        EXPECT_EQ(chosen.value_or("(cancelled)").toStdString(),
                  folder.filePath(c.written).toStdString());
    }
}

// Qt's dialogs with the messages recorded instead of shown.
struct RealDialogsRecordedMessages : QtPrompts {
    QStringList messages;
    void showMessage(QWidget*, const QString& text) override { messages << text; }
};

// The all-photos dialog of a tool, on the proposed name of a folder that exists: the
// program's message, and nothing written into that folder.
TEST(SaveDialog, ANewFolderOfAnExistingNameIsRefusedNotEntered)
{
    QTemporaryDir folder;
    QImage(8, 8, QImage::Format_RGB32).save(folder.filePath("a.png"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("Сжатое фото1"));
    umbravue::browse::PhotoList list;
    list.append(umbravue::toFsPath(folder.filePath("a.png")).native());
    RealDialogsRecordedMessages real;
    ScopedPrompts realDialogs(real);
    CompressWindow window(nullptr, list);
    window.show();
    window.findChild<QCheckBox*>("allFilesCheckBox")->setChecked(true);

    QString startFolder;
    whenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        startFolder = dialog->directory().absolutePath();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open in "
                          << dialog->directory().path().toStdString();
            dialog->reject();
        }
    });
    window.runOnce();
    EXPECT_TRUE(umbravue::ui::testing::finishWindowRuns());

    EXPECT_EQ(startFolder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(real.messages, QStringList{"Папка с этим именем уже существует"});
    EXPECT_TRUE(QDir(folder.filePath("Сжатое фото1")).isEmpty());
}

// A message of two lines shows two lines: the line feed and carriage return between them
// make one break, not a blank line.
TEST(MessageBox, TheExistingFileMessageShowsNoBlankLine)
{
    QtPrompts real;
    const auto shownHeight = [&real](const QString& text) {
        int height = 0;
        whenModalShows([&height](QWidget* modal) {
            auto* label = modal->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            height = label->sizeHint().height();
            qobject_cast<QDialog*>(modal)->accept();
        });
        real.showMessage(nullptr, text);
        return height;
    };
    const int twoLines =
        shownHeight("Файл с таким именем уже существует.\nСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.");
    ASSERT_GT(twoLines, 0);
    EXPECT_EQ(shownHeight(QString::fromUtf8(umbravue::fileops::TargetExistsMessage)), twoLines);
}

}  // namespace
