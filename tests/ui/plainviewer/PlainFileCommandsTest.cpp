// Copy, move and delete through the plain viewer: what the window adds to the target rules
// (the dialog's proposal and starting folder, the held photo let go, the messages, the list
// and picture left as they were).
#include "ui/support/ViewerTestSupport.h"

#include "base/FileError.h"

#include "ui/dialogs/DeleteConfirmation.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// Sub-folder that copyPhoto() puts under the chosen folder. The literal must match the program's
// text exactly, because the tests build paths from it.
const QString Copied = QStringLiteral("Скопированное фото");
const QString Exists =
    QStringLiteral("Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.");
const QString NoFile = QStringLiteral("Нет файла.");

// A file that cannot be opened gives an empty array, the same as an empty file. Comparing two
// results therefore says something only while the expected side is known to have content.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are destroyed in reverse order, so the main window goes first, while the scripted
// prompts and both temporary folders still exist. The prompts are in turn installed before the
// window is built.
struct PlainFileFixture : ::testing::Test {
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow main;
    PlainViewer* viewer = nullptr;
    QString img7;

    // Opens IMG_7 from a folder of two photos, which puts it at position 0 and IMG_8 at position
    // 1. The answer has to be queued before openPhoto(), which asks for the file during the call.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        main.openPlainViewer();
        viewer = main.plainViewer();
        ASSERT_NE(viewer, nullptr);
        img7 = photo("IMG_7.jpg");
        writeJpeg(img7, 30, 20);
        writeJpeg(photo("IMG_8.jpg"), 20, 30);
        script.answerOpen(img7);
        viewer->openPhoto();
        ASSERT_TRUE(viewer->holdsPhoto());
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    QString label(const char* name) { return viewer->findChild<QLabel*>(name)->text(); }
    QString shownPicture() const
    {
        // The cache key identifies the picture's data, not its look: decoding the same file again
        // would give another key. Equal keys therefore show that the picture on screen was left
        // alone.
        return QString::number(viewer->findChild<PhotoView*>("photoView")->picture().cacheKey());
    }
};

TEST_F(PlainFileFixture, CopyForcesThePhotosExtensionInsideTheCopiedPhotoFolder)
{
    struct Case {
        const char* typed;
        const char* written;
    };
    // The extension is added unless the typed name already ends in exactly ".jpg". So
    // "holiday.png" keeps its own ending and gains a second one, and "HOLIDAY.JPG" does too, since
    // the comparison minds case. Quotes and a line break in a name pass through unchanged.
    const Case cases[] = {
        {"holiday", "holiday.jpg"},
        {"holiday.png", "holiday.png.jpg"},
        {"HOLIDAY.JPG", "HOLIDAY.JPG.jpg"},
        {"отпуск \"1\"\nновый.jpg", "отпуск \"1\"\nновый.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        script.answerSave(elsewhere.filePath(QString::fromUtf8(c.typed)));
        viewer->copyPhoto();
        EXPECT_EQ(bytesOf(elsewhere.filePath(Copied + "/" + QString::fromUtf8(c.written))),
                  bytesOf(img7));
    }
    EXPECT_TRUE(script.messages().isEmpty());
    // Nothing may land in the chosen folder itself; the four copies are in its sub-folder, which
    // QDir::Files does not count.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), 0);

    // The first dialog proposes the file name in the photo's folder; later ones start in the
    // folder chosen last.
    ASSERT_EQ(script.saveRequests().size(), 4u);
    EXPECT_EQ(script.saveRequests()[0].proposedName, "IMG_7.jpg");
    EXPECT_EQ(script.saveRequests()[0].folder, folder.path());
    EXPECT_EQ(script.saveRequests()[3].folder, elsewhere.path());
    EXPECT_TRUE(script.saveRequests()[0].filter.isEmpty());
}

TEST_F(PlainFileFixture, CopyIntoThePhotosOwnFolderThenTheSameNameAgain)
{
    script.answerSave(img7);  // the proposal accepted as it stands
    viewer->copyPhoto();
    // Although the dialog returned the photo's own path, the copy goes one folder deeper, so it
    // cannot collide with its source.
    EXPECT_EQ(bytesOf(photo(Copied + "/IMG_7.jpg")), bytesOf(img7));
    EXPECT_TRUE(script.messages().isEmpty());

    // Cutting the copy to three bytes makes it differ from the source. Had the second copy
    // overwritten it, the size would be that of the whole photo again.
    QFile(photo(Copied + "/IMG_7.jpg")).resize(3);
    script.answerSave(img7);
    viewer->copyPhoto();
    EXPECT_EQ(script.messages(), QStringList{Exists});
    EXPECT_EQ(bytesOf(photo(Copied + "/IMG_7.jpg")).size(), 3) << "the existing copy was replaced";
}

TEST_F(PlainFileFixture, EveryWayToCopyLetsGoOfThePhotoAndTheNextShowReadsItAgain)
{
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"copyAction", [&] { viewer->findChild<QAction*>("copyAction")->trigger(); }},
        {"copyButton",
         [&] { QTest::mouseClick(viewer->findChild<PanelButton*>("copyButton"), Qt::LeftButton); }},
        {"Up", [&] { EXPECT_TRUE(viewer->handleKey(Qt::Key_Up, Qt::NoModifier)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before let go of the photo, so it is taken up again here. The counters are read
        // after this call, which keeps its decoding out of the comparison.
        viewer->showCurrentPhoto();
        ASSERT_TRUE(viewer->holdsPhoto());
        const auto asked = script.saveRequests().size();
        const int decoded = viewer->decodeCount();
        const QString picture = shownPicture();
        // The dialog is cancelled, which shows that the photo is released even when no copy is
        // made.
        script.cancelSave();
        c.act();
        EXPECT_EQ(script.saveRequests().size(), asked + 1);
        EXPECT_FALSE(viewer->holdsPhoto());
        EXPECT_EQ(shownPicture(), picture) << "the picture stays on screen";
        viewer->showCurrentPhoto();
        EXPECT_EQ(viewer->decodeCount(), decoded + 1);
    }
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PlainFileFixture, MoveDialogStartsWhereTheCopyDialogLastStarted)
{
    // Before any copy the dialog starts in the folder of the photo.
    script.cancelSave();
    // The cancelled dialogs are recorded as requests too, so the three calls fill entries 0 to 2
    // in the order move, copy, move.
    viewer->movePhoto();
    script.cancelSave();
    viewer->copyPhoto();
    // Typed without an extension; the move adds the photo's own, giving "moved.jpg".
    script.answerSave(elsewhere.filePath("moved"));
    viewer->movePhoto();

    ASSERT_EQ(script.saveRequests().size(), 3u);
    EXPECT_EQ(script.saveRequests()[0].folder, folder.path());
    EXPECT_EQ(script.saveRequests()[1].folder, folder.path());
    EXPECT_EQ(script.saveRequests()[2].folder, folder.path());
    EXPECT_EQ(script.saveRequests()[2].proposedName, "IMG_7.jpg");

    // Moved without a sub-folder; the list, the path shown and the position stay.
    EXPECT_FALSE(QFile::exists(img7));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("moved.jpg")));
    // The list is not read again from disk: it still counts two photos although IMG_7 has left the
    // folder.
    EXPECT_EQ(viewer->photoList().count(), 2);
    EXPECT_EQ(label("pathLabel"), img7);
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PlainFileFixture, MoveOntoAnExistingFileIsRefused)
{
    // A 5 x 5 picture has other bytes than the 30 x 20 photo, so the comparison at the end would
    // notice an overwrite.
    writeJpeg(elsewhere.filePath("taken.jpg"), 5, 5);
    const QByteArray taken = bytesOf(elsewhere.filePath("taken.jpg"));
    script.answerSave(elsewhere.filePath("taken.jpg"));
    viewer->movePhoto();
    EXPECT_EQ(script.messages(), QStringList{Exists});
    EXPECT_TRUE(QFile::exists(img7));
    EXPECT_EQ(bytesOf(elsewhere.filePath("taken.jpg")), taken);
}

TEST_F(PlainFileFixture, AMoveTheSystemRefusesReachesTheErrorBoxAndKeepsThePhoto)
{
    // No file can be made here, by anyone: the move must fail after the rules let it pass.
    const QByteArray before = bytesOf(img7);
    script.answerSave(QStringLiteral("/proc/self/moved.jpg"));
    // A system failure leaves movePhoto() as an exception, whereas a name already taken ends in a
    // message and a normal return.
    EXPECT_THROW(viewer->movePhoto(), umbravue::base::FileError);
    EXPECT_EQ(bytesOf(img7), before);
    // Without this, an unreadable photo would give two empty arrays and the comparison above would
    // hold for nothing.
    EXPECT_FALSE(before.isEmpty());
}

TEST_F(PlainFileFixture, MissingPhotoStopsTheSlideshowAndShowsNoFile)
{
    QFile::remove(img7);
    for (QAction* command :
         {viewer->findChild<QAction*>("copyAction"), viewer->findChild<QAction*>("moveAction"),
          viewer->findChild<QAction*>("deleteAction")}) {
        SCOPED_TRACE(command->objectName().toStdString());
        // With an interval chosen, goForward() starts the slideshow timer. This is repeated for
        // every command, since the one before stopped it.
        viewer->findChild<QRadioButton*>("interval1sChoice")->click();
        viewer->goForward();
        ASSERT_TRUE(viewer->findChild<QTimer*>("slideshowTimer")->isActive());
        // Position 0 is the removed IMG_7. It is set explicitly so that the command meets the
        // missing file and not IMG_8, which still exists.
        viewer->photoList().setPosition(0);
        command->trigger();
        EXPECT_FALSE(viewer->findChild<QTimer*>("slideshowTimer")->isActive());
        EXPECT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.messages().value(0), NoFile);
        // A fresh script empties the message list, so the count of one holds for the next command
        // as well.
        script = ScriptedPrompts();
    }
    EXPECT_TRUE(script.saveRequests().empty());
    EXPECT_FALSE(DeleteConfirmation::isOpen());
}

TEST_F(PlainFileFixture, DeleteAsksFirstAndLeavesListAndPicture)
{
    struct Case {
        const char* name;
        std::function<void(DeleteConfirmation&)> answer;
        bool photoLeft;
        QStringList messages;
    };
    // Two answers leave the file gone and two leave it in place. In the last case the file
    // vanishes while the question is open, so "yes" finds nothing to delete and reports it.
    const Case cases[] = {
        {"Да",
         [](DeleteConfirmation& f) {
             QTest::mouseClick(f.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
         },
         false,
         {}},
        {"Нет",
         [](DeleteConfirmation& f) {
             QTest::mouseClick(f.findChild<PanelButton*>("noButton"), Qt::LeftButton);
         },
         true,
         {}},
        {"close box", [](DeleteConfirmation& f) { f.close(); }, true, {}},
        {"gone meanwhile",
         [&](DeleteConfirmation& f) {
             QFile::remove(img7);
             QTest::mouseClick(f.findChild<PanelButton*>("yesButton"), Qt::LeftButton);
         },
         false,
         {NoFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have deleted the photo. It is written anew and shown, so that the
        // viewer holds it when the question comes.
        writeJpeg(img7, 30, 20);
        viewer->photoList().setPosition(0);
        viewer->showCurrentPhoto();
        script = ScriptedPrompts();
        const QString picture = shownPicture();
        bool asked = false;
        // Must be arranged before deletePhoto(), which does not return until the modal question is
        // answered.
        whenModalShows([&](QWidget* modal) {
            auto* form = qobject_cast<DeleteConfirmation*>(modal);
            // A failed ASSERT leaves just this lambda, not the test. The flag set below it then
            // stays false and is checked after the call.
            ASSERT_NE(form, nullptr);
            asked = true;
            EXPECT_EQ(form->parentWidget(), viewer);
            EXPECT_EQ(form->findChild<QLabel*>("fileNameLabel")->text(), "\"IMG_7.jpg\"");
            EXPECT_FALSE(viewer->holdsPhoto()) << "the file is let go before the question";
            c.answer(*form);
        });
        viewer->deletePhoto();
        EXPECT_TRUE(asked);
        EXPECT_EQ(QFile::exists(img7), c.photoLeft);
        EXPECT_EQ(script.messages(), c.messages);
        EXPECT_EQ(viewer->photoList().count(), 2);
        EXPECT_EQ(label("pathLabel"), img7);
        EXPECT_EQ(shownPicture(), picture);
    }

    // Coming back to the deleted photo shows the missing-file text.
    viewer->goForward();
    // The last case left IMG_7 deleted. With two photos, one step forward and one back return to
    // it at position 0.
    viewer->goBack();
    EXPECT_EQ(label("pathLabel"), NoFileStatus);
}

TEST_F(PlainFileFixture, ANewPlainViewerForgetsTheCopyFolder)
{
    script.answerSave(elsewhere.filePath("a"));
    viewer->copyPhoto();
    // The folder remembered is the one chosen in the dialog, without the sub-folder the copy was
    // written to.
    EXPECT_EQ(viewer->fileCommands().lastCopyFolder().folder(),
              umbravue::toFsPath(elsewhere.path()));
    viewer->close();
    // The closed window is deleted through a deferred event, which is delivered here by hand. From
    // this point the old pointer must not be used until it is set to the new viewer below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    main.openPlainViewer();
    viewer = main.plainViewer();
    script.answerOpen(img7);
    viewer->openPhoto();
    script.cancelSave();
    viewer->copyPhoto();
    EXPECT_EQ(script.saveRequests().back().folder, folder.path());
}

}  // namespace
