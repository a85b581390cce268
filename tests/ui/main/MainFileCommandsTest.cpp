// The main window's file commands through the window: move and delete of the encrypted
// photo, and the decrypted copies of one and of all photos with their dialog, progress
// strip, Ctrl stop and silent skips.
#include "ui/support/ViewerTestSupport.h"

#include "ui/dialogs/CodeWindow.h"
#include "ui/dialogs/DeleteConfirmation.h"
#include "ui/main/MainWindow.h"
#include "ui/services/Keyboard.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/WindowRuns.h"
#include "ui/widgets/PanelButton.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace umbravue::ui;
using namespace viewer_test;
using umbravue::ui::testing::finishWindowRuns;

namespace {

// The export makes this subfolder inside the folder picked in the save dialog, so the copies are
// looked for here and not beside the typed name.
const QString Decrypted = QStringLiteral("Дешифрованное фото");
// Compared as a whole with the recorded message, so the order "\n\r" is part of what is expected.
const QString Exists =
    QStringLiteral("Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА.");

// A file that cannot be opened reads as empty, so a comparison with a photo's bytes fails there
// instead of stopping the test.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder that does not exist gives an empty list, the same as an empty one. Hidden entries are
// listed too, so a leftover under a hidden name would show. Case is ignored in the order:
// "holiday.jpg" comes before "IMG_7.jpg".
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name | QDir::IgnoreCase);
}

// The order of the members matters: the code is entered and the scripted prompts are installed
// before the window is built, and the window is destroyed before either of them goes.
struct MainFileFixture : ::testing::Test {
    ProgramCode code{u"проверочный код"};
    // Holds the encrypted photos, and so is the folder whose list the window browses.
    QTemporaryDir folder;
    // Stands for the folder the user picks for output; kept apart from the photos so that results
    // do not mix with the list.
    QTemporaryDir target;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow window;
    QMap<QString, QByteArray> plain;  // the photos before encryption, by encrypted name

    QString photo(const QString& name) const { return folder.filePath(name); }

    // An encrypted photo whose plain form is a JPEG saved under `extension`.
    void encrypt(const QString& name, const umbravue::cipher::KeyTables& keys,
                 const char* extension = ".jpg")
    {
        // The width grows with the number of photos made so far, 24 for the first, 25 for the
        // second, so two photos of one test differ in bytes and a copy of the wrong one is
        // noticed.
        const QByteArray bytes = jpegBytes(24 + int(plain.size()), 16);
        const QString source = target.filePath("source");
        writeFile(source, bytes);
        umbravue::cipher::encryptPhotoFile(keys, umbravue::toFsPath(source),
                                           umbravue::toFsPath(photo(name)), extension);
        // The plain source goes at once; its bytes live on in `plain` for the later comparison.
        QFile::remove(source);
        plain[name] = bytes;
    }
    // Takes the program's key tables as they are at the call, so the photo belongs to whatever
    // code is entered then.
    void encrypt(const QString& name) { encrypt(name, umbravue::cipher::programKeyTables()); }
    void open(const QString& name)
    {
        // The answer is queued first because the dialog is asked for inside openPhoto().
        script.answerOpen(photo(name));
        window.openPhoto();
    }
    QString output(const QString& name) const { return target.filePath(Decrypted + "/" + name); }
};

// Two moves of one photo: onto itself, which is refused with a message, then to a free name, which
// succeeds without one.
TEST_F(MainFileFixture, MoveOfTheProposedPathIsRefusedAndAnotherKeepsZelt)
{
    encrypt("IMG_7.zelt");
    open("IMG_7.zelt");

    script.answerSave(photo("IMG_7.zelt"));  // the proposal: the photo itself
    window.movePhoto();
    EXPECT_EQ(script.messages(), QStringList{Exists});
    // The refusal must come before anything is removed, since source and destination are the same
    // file here.
    EXPECT_TRUE(QFile::exists(photo("IMG_7.zelt")));
    ASSERT_EQ(script.saveRequests().size(), 1u);
    // The move proposes the full path of the photo, whereas the export of one photo proposes a
    // bare file name.
    EXPECT_EQ(script.saveRequests()[0].proposedName, photo("IMG_7.zelt"));
    EXPECT_EQ(script.saveRequests()[0].folder, folder.path());

    // Typed without an extension; the move adds ".zelt", giving "kept secret.zelt".
    script.answerSave(target.filePath("kept secret"));
    window.movePhoto();
    EXPECT_FALSE(QFile::exists(photo("IMG_7.zelt")));
    EXPECT_TRUE(QFile::exists(target.filePath("kept secret.zelt")));
    // Still the one message of the refused move: the second said nothing.
    EXPECT_EQ(script.messages().size(), 1);
    // The list keeps its entry although the file has left the folder.
    EXPECT_EQ(window.photoList().count(), 1);
}

TEST_F(MainFileFixture, DeleteAsksAndTheListStays)
{
    encrypt("a.zelt");
    encrypt("b.zelt");
    open("a.zelt");
    // Registered before the command is triggered, because trigger() returns only after the modal
    // question has been answered. The handler checks the kind of window before it presses the
    // button for yes.
    whenModalShows([](QWidget* modal) {
        auto* form = qobject_cast<DeleteConfirmation*>(modal);
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(form->findChild<PanelButton*>("yesButton"), Qt::LeftButton);
    });
    window.findChild<QAction*>("deleteAction")->trigger();
    EXPECT_FALSE(QFile::exists(photo("a.zelt")));
    // The file is gone from the disk, but the list is not read again and still counts both photos.
    EXPECT_EQ(window.photoList().count(), 2);
    EXPECT_TRUE(script.messages().isEmpty());
}

// Three exports of the same photo: the proposed name, a typed name without an extension, and a
// name already taken.
TEST_F(MainFileFixture, ExportOfOnePhoto)
{
    encrypt("IMG_7.zelt");
    open("IMG_7.zelt");

    // The proposal accepted in another folder, by the Up arrow.
    script.answerSave(target.filePath("IMG_7.jpg"));
    EXPECT_TRUE(window.handleKey(Qt::Key_Up, Qt::NoModifier));
    ASSERT_EQ(script.saveRequests().size(), 1u);
    // The proposal is the encrypted name with ".zelt" replaced by the extension recorded at
    // encryption, here ".jpg".
    EXPECT_EQ(script.saveRequests()[0].proposedName, "IMG_7.jpg");
    EXPECT_EQ(script.saveRequests()[0].folder, folder.path());
    // The copy equals the photo before encryption byte for byte; it is not a picture encoded anew.
    EXPECT_EQ(bytesOf(output("IMG_7.jpg")), plain["IMG_7.zelt"]);

    // A typed name gets the recorded extension; the dialog now starts in the chosen folder.
    script.answerSave(target.filePath("holiday"));
    window.exportPhoto();
    // The remembered folder is the one the user picked, not the subfolder the copy went into.
    EXPECT_EQ(script.saveRequests()[1].folder, target.path());
    EXPECT_EQ(bytesOf(output("holiday.jpg")), plain["IMG_7.zelt"]);
    EXPECT_TRUE(script.messages().isEmpty());

    // The same export again is refused and leaves the first copy alone.
    QFile(output("IMG_7.jpg")).resize(5);
    script.answerSave(target.filePath("IMG_7.jpg"));
    window.exportPhoto();
    EXPECT_EQ(script.messages(), QStringList{Exists});
    // The first copy was cut to 5 bytes above, so any rewriting of it would show as another size.
    EXPECT_EQ(bytesOf(output("IMG_7.jpg")).size(), 5);
    EXPECT_EQ(namesIn(target.filePath(Decrypted)), (QStringList{"holiday.jpg", "IMG_7.jpg"}));
}

// Three photos that give no copy, each for its own reason, run one after another in the same
// window. What differs is the message and whether the save dialog comes before it.
TEST_F(MainFileFixture, ExportOfOnePhotoThatCannotBeWritten)
{
    umbravue::cipher::KeyTables other;
    // Builds tables for a second code apart from the program's own, so the program keeps its code
    // while this photo is written with another.
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"другой код", other));
    encrypt("other.zelt", other, ".png");
    // Four bytes, too few for an encrypted photo, so it counts as damaged.
    writeFile(photo("short.zelt"), "zelt");
    encrypt("vanishing.zelt");

    struct Case {
        const char* name;
        // Runs between opening the photo and exporting it, which lets a file vanish after the
        // window has listed it.
        std::function<void()> before;
        QStringList messages;
        // Whether the save dialog is expected. A damaged or absent file is refused before the
        // dialog; a photo of the older format with another code is refused after it.
        bool asked;
    };
    const Case cases[] = {
        // Another code: nothing written, but the user is told; the folder is remembered.
        {"other.zelt", [] {}, {"Фото зашифровано другим кодом."}, true},
        {"short.zelt", [] {}, {"Файл повреждён."}, false},
        {"vanishing.zelt", [&] { QFile::remove(photo("vanishing.zelt")); }, {"Нет файла."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.name);
        c.before();
        // Assigned in place, so the installed prompts go on using the same object. Messages and
        // requests of the opening and of earlier cases are dropped, and the checks below see the
        // export alone.
        script = ScriptedPrompts();
        if (c.asked) script.answerSave(target.filePath("x"));
        window.exportPhoto();
        EXPECT_EQ(script.messages(), c.messages);
        EXPECT_EQ(script.saveRequests().size(), c.asked ? 1u : 0u);
    }
    EXPECT_EQ(namesIn(target.filePath(Decrypted)), QStringList{});

    // The folder of the first case is where the next dialog starts.
    encrypt("ok.zelt");
    open("ok.zelt");
    // A cancelled dialog is still recorded, with the folder it started in, and that is all the
    // check below needs.
    script.cancelSave();
    window.exportPhoto();
    EXPECT_EQ(script.saveRequests().back().folder, target.path());
}

// Runs the export of the whole folder twice over a mix of good, foreign and damaged photos. The
// first run writes, the second finds the copies there and must leave them untouched. The script is
// not reset in between, so the message of each run stands at the index of that run.
TEST_F(MainFileFixture, ExportOfAllPhotosTellsWhatItPassedOverAndWritesNothingTwice)
{
    umbravue::cipher::KeyTables other;
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"другой код", other));
    encrypt("a.zelt");
    encrypt("b.zelt", other);
    encrypt("c.zelt", umbravue::cipher::programKeyTables(), ".png");
    writeFile(photo("d.zelt"), "zelt");  // damaged: passed over
    open("a.zelt");

    // The state of the window in the middle of a run, noted each time the run asks about Ctrl.
    struct Seen {
        bool stripShown;
        bool busy;
        int maximum;
    };
    std::vector<Seen> seen;
    // The run asks about the Ctrl key before going on with a photo, which makes the question a
    // place to look at the window while it is busy. Answering false lets the run continue.
    seams::CtrlHeldOverride ctrl([&] {
        seen.push_back({!window.findChild<QWidget*>("progressStrip")->isHidden(),
                        QApplication::overrideCursor() != nullptr,
                        window.findChild<QProgressBar*>("progressBar")->maximum()});
        return false;
    });
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // On the first run there is no file yet and the time is invalid; it is compared on the
        // second run alone.
        const auto before = QFileInfo(output("a.jpg")).lastModified();
        // Just the folder of this answer counts: the copies are named after their photos, and no
        // "anything.jpg" appears.
        script.answerSave(target.filePath("anything.jpg"));
        window.exportAllPhotos();
        // The export may still be under way when exportAllPhotos() returns, so the results are
        // read after this wait.
        ASSERT_TRUE(finishWindowRuns());
        EXPECT_EQ(namesIn(target.filePath(Decrypted)), (QStringList{"a.jpg", "c.png"}));
        EXPECT_EQ(bytesOf(output("a.jpg")), plain["a.zelt"]);
        EXPECT_EQ(bytesOf(output("c.png")), plain["c.zelt"]);
        if (run == 1) {
            EXPECT_EQ(QFileInfo(output("a.jpg")).lastModified(), before);
        }
        // Photos already there pass in silence on the second run; the others are told.
        EXPECT_EQ(script.messages().value(run), "Не записано файлов: 2\n"
                                                "b.zelt — пропущено: зашифровано другим кодом\n"
                                                "d.zelt — пропущено: файл повреждён");
        // Strip, bar and cursor are back at rest after each run, also after one that wrote
        // nothing.
        EXPECT_TRUE(window.findChild<QWidget*>("progressStrip")->isHidden());
        EXPECT_EQ(window.findChild<QProgressBar*>("progressBar")->value(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Four photos in two runs make eight; photos passed over are asked about as well.
    ASSERT_EQ(seen.size(), 8u) << "one Ctrl test per photo";
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.stripShown);
        EXPECT_TRUE(s.busy);
        // The maximum is the index of the last photo: 4 photos give 3.
        EXPECT_EQ(s.maximum, 3);
    }
    EXPECT_EQ(script.saveRequests()[0].proposedName, "a.jpg");
}

TEST_F(MainFileFixture, ExportOfAllPhotosNamesThePhotosDeletedMeanwhile)
{
    encrypt("a.zelt");
    encrypt("b.zelt");
    encrypt("c.zelt");
    open("a.zelt");
    // Deleted once the run has begun, before its turn comes.
    seams::CtrlHeldOverride ctrl([&] {
        QFile::remove(photo("b.zelt"));
        return false;
    });
    script.answerSave(target.filePath("x"));
    window.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    // The run goes on past the gap: "c.zelt" follows the deleted photo and is still written.
    EXPECT_EQ(namesIn(target.filePath(Decrypted)), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_EQ(script.messages(),
              QStringList{"Не записано файлов: 1\nb.zelt — пропущено: файла нет"});
}

// The two ends of the range: a run stopped before its first photo, and a run over a single photo.
TEST_F(MainFileFixture, ExportOfAllPhotosEdges)
{
    encrypt("only.zelt");
    open("only.zelt");

    {
        // Ctrl held from the start: the output folder made for the run goes again, empty.
        seams::CtrlHeldOverride ctrl([] { return true; });
        script.answerSave(target.filePath("x"));
        window.exportAllPhotos();
        ASSERT_TRUE(finishWindowRuns());
        // Asks for the folder itself, since namesIn() gives the same empty list for an absent
        // folder as for an empty one.
        EXPECT_FALSE(QFileInfo::exists(target.filePath(Decrypted)));
        EXPECT_TRUE(window.findChild<QWidget*>("progressStrip")->isHidden());
    }

    // A list of one photo: the progress maximum is 0. The dialog starts where it was.
    script.answerSave(target.filePath("x"));
    window.findChild<QAction*>("exportAllAction")->trigger();
    ASSERT_TRUE(finishWindowRuns());
    // The count less one, as in the longer runs: 1 photo gives 0.
    EXPECT_EQ(window.findChild<QProgressBar*>("progressBar")->maximum(), 0);
    EXPECT_EQ(namesIn(target.filePath(Decrypted)), QStringList{"only.jpg"});
    // The target picked for the first run did not move the starting folder of the second dialog.
    EXPECT_EQ(script.saveRequests()[1].folder, script.saveRequests()[0].folder);
}

// Whichever photo is current, the run writes the good ones and tells of the others; the
// decrypted copy of one sealed photo of another code says so instead of doing nothing.
TEST_F(MainFileFixture, ExportOfAllPhotosDoesNotDependOnTheCurrentPhoto)
{
    encrypt("a.zelt");
    // Sealed for another code, while "c.zelt" and "d.zelt" are sealed for the program's code.
    writeSealedWithNewSalt(photo("b.zelt"), u"другой код");
    writeSealedWithNewSalt(photo("c.zelt"), u"проверочный код");
    writeSealedWithNewSalt(photo("d.zelt"), u"проверочный код");
    QFile damaged(photo("d.zelt"));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Lands on the fifth byte from the end. The peek below does not move the position, so the
    // changed byte is written over the one that was read.
    ASSERT_TRUE(damaged.seek(damaged.size() - 5));
    // Flipping a bit gives a different byte whatever was there, for instance 0x41 becomes 0x61.
    const char flipped = char(damaged.peek(1).at(0) ^ 0x20);
    ASSERT_EQ(damaged.write(&flipped, 1), 1);
    // Closed before the window reads the photo, so that the changed byte has reached the file.
    damaged.close();
    const QString told = "Не записано файлов: 2\n"
                         "b.zelt — пропущено: зашифровано другим кодом\n"
                         "d.zelt — пропущено: файл повреждён";

    // Neither of these can be shown, one for its code and the other for its damage.
    for (const char* current : {"b.zelt", "d.zelt"}) {
        SCOPED_TRACE(current);
        // The copies of the previous round would be passed over in silence; with the folder gone
        // this round has to write them itself.
        QDir(target.filePath(Decrypted)).removeRecursively();
        open(current);
        script = ScriptedPrompts();
        script.answerSave(target.filePath("x"));
        window.exportAllPhotos();
        ASSERT_TRUE(finishWindowRuns());
        EXPECT_EQ(namesIn(target.filePath(Decrypted)), (QStringList{"a.jpg", "c.jpg"}));
        EXPECT_EQ(bytesOf(output("a.jpg")), plain["a.zelt"]);
        EXPECT_EQ(script.messages(), QStringList{told});
    }

    open("b.zelt");
    script = ScriptedPrompts();
    EXPECT_TRUE(window.handleKey(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(script.messages(), QStringList{"Фото зашифровано другим кодом."});
    // A sealed photo of another code is refused before the save dialog, unlike one of the older
    // format, where the dialog comes first.
    EXPECT_TRUE(script.saveRequests().empty());
}

// The code given again in the code window.
void enterCodeAgain(MainWindow& window)
{
    // Prepared before the code window opens, since openCodeWindow() does not return until that
    // window is closed.
    whenCodeWindowShowsEnter("проверочный код");
    window.openCodeWindow();
}

// A lock that cuts a run short says nothing on the locked screen; once the code is back, the
// user hears that the run stopped and how many files it wrote, once.
TEST_F(MainFileFixture, ARunTheLockCutShortIsToldWhenTheCodeIsBack)
{
    for (const char* name : {"a.zelt", "b.zelt", "c.zelt", "d.zelt", "e.zelt"}) encrypt(name);
    // A folder of its own, because the encryption takes the whole folder it is pointed at.
    QTemporaryDir sources;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        writeJpeg(sources.filePath(name), 20, 10);
    // The same checks serve both kinds of run; a row tells how to start it, where its files land
    // and what the user hears afterwards.
    const struct {
        const char* what;
        std::function<void()> start;
        QString written;  // the folder the run writes into
        // "%1" is replaced by the number of files found in `written`.
        const char* told;
    } runs[] = {
        {"export",
         [&] {
             open("a.zelt");
             script.answerSave(target.filePath("x"));
             window.exportAllPhotos();
         },
         target.filePath(Decrypted), "Дешифрование остановлено блокировкой. Записано файлов: %1."},
        {"encryption",
         [&] {
             // With the box ticked, choosing "a.jpg" alone encrypts all five photos beside it.
             window.findChild<QCheckBox*>("wholeFolderCheckBox")->setChecked(true);
             script.answerOpen(sources.filePath("a.jpg"));
             script.answerSave(target.filePath("любое"));
             window.encryptPhotos();
         },
         target.filePath("Шифрованное фото"),
         "Шифрование остановлено блокировкой. Записано файлов: %1."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        script = ScriptedPrompts();
        int questions = 0;
        seams::CtrlHeldOverride ctrl([&] {
            // Locks at the second question, when the run is under way. The answer stays false, so
            // it is the lock and not Ctrl that ends the run.
            if (++questions == 2) window.lockProgram();
            return false;
        });
        run.start();
        ASSERT_TRUE(finishWindowRuns());
        // Counted on the disk while the window is still locked. The number is not fixed in
        // advance, just below 5, but the message must name exactly this number.
        const auto written = namesIn(run.written).size();
        EXPECT_LT(written, 5);
        EXPECT_TRUE(script.messages().isEmpty());
        enterCodeAgain(window);
        EXPECT_EQ(script.messages(), QStringList{QString(run.told).arg(written)});
        // Entering the code a second time must not repeat the message.
        enterCodeAgain(window);
        EXPECT_EQ(script.messages().size(), 1);
    }
}

TEST_F(MainFileFixture, AnUndecodablePhotoEndsTheRunAndTheStripAndCursorComeBack)
{
    encrypt("a.zelt");
    const QString garbage = target.filePath("garbage");
    writeFile(garbage, "no photo at all");
    // Encryption takes any bytes, so this file decrypts properly with the program's code and fails
    // later, when its content has to be decoded as a photo.
    umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                       umbravue::toFsPath(garbage),
                                       umbravue::toFsPath(photo("b.zelt")), ".jpg");
    QFile::remove(garbage);
    // Comes after the bad photo in the list. Its copy stays away, which tells an ended run from
    // one that passes over the bad photo and goes on.
    encrypt("c.zelt");
    open("a.zelt");

    script.answerSave(target.filePath("x"));
    // The decoder's error ends the run and reaches the error box.
    window.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(script.messages().size(), 1);
    // The copy written before the error is kept.
    EXPECT_EQ(namesIn(target.filePath(Decrypted)), QStringList{"a.jpg"});
    EXPECT_TRUE(window.findChild<QWidget*>("progressStrip")->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each command is triggered while the slideshow runs and the current file has just vanished, so
// the commands on one photo end in a message, with no dialog to answer.
TEST_F(MainFileFixture, EveryFileCommandStopsTheSlideshowFirst)
{
    encrypt("a.zelt");
    encrypt("b.zelt");
    open("a.zelt");
    for (QAction* command :
         {window.findChild<QAction*>("exportPhotoAction"), window.findChild<QAction*>("moveAction"),
          window.findChild<QAction*>("deleteAction"),
          window.findChild<QAction*>("exportAllAction")}) {
        SCOPED_TRACE(command->objectName().toStdString());
        window.findChild<QRadioButton*>("interval1sChoice")->click();
        // In timed mode this starts the slideshow, which the line below makes sure of before the
        // command is tested.
        window.goForward();
        ASSERT_TRUE(window.findChild<QTimer*>("slideshowTimer")->isActive());
        // Read after the step forward, since the slideshow may have another photo current in each
        // round.
        const QString current = umbravue::fromFsPath(window.photoList().currentPath());
        QFile::remove(current);
        script = ScriptedPrompts();
        command->trigger();
        EXPECT_FALSE(window.findChild<QTimer*>("slideshowTimer")->isActive());
        // The export of all photos does not depend on the current one: it asks for its folder.
        const bool all = command->objectName() == "exportAllAction";
        EXPECT_EQ(script.messages(), all ? QStringList{} : QStringList{"Нет файла."});
        EXPECT_EQ(script.saveRequests().size(), all ? 1u : 0u);
        // Put back under the same name, so the next round again starts with two photos on the
        // disk.
        encrypt(QFileInfo(current).fileName());
    }
}

}  // namespace
