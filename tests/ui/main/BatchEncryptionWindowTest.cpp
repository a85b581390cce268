// "Шифровать" of the main window, driven through its dialogs with scripted answers.
#include "ui/support/ViewerTestSupport.h"

#include "cipher/EncryptedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPhotoReader.h"
#include "cipher/SessionWriting.h"
#include "ui/main/MainWindow.h"
#include "ui/services/Keyboard.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/WindowRuns.h"
#include "ui/widgets/PanelButton.h"

#include <QCheckBox>
#include <QDir>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;
using namespace viewer_test;
using umbravue::ui::testing::finishWindowRuns;

namespace {

// Each test fills a temporary source folder, queues answers for the open and save dialogs, starts
// encryptPhotos() and waits in finishWindowRuns() before it looks at the files, the scripted
// messages or the progress bar. The fixture's encrypt() does that round for most tests; those that
// cancel a dialog or write to another folder call the window themselves. Member order matters: the
// prompts are installed before the window is built, and since members are destroyed in reverse,
// the window is gone before its prompts are.
struct EncryptFixture : ::testing::Test {
    ProgramCode code{u"код шифровки"};
    QTemporaryDir source;
    QTemporaryDir target;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow window;
    // Gets one entry for each encrypt() call that set the bar's maximum, and none for a call that
    // left it alone.
    std::vector<std::int64_t> maxima;

    QString src(const QString& name) const { return source.filePath(name); }
    // The batch puts its files in this subfolder of the typed folder, so a typed target/отпуск is
    // found at target/Шифрованное фото/отпуск.zelt.
    QString out(const QString& name) const { return target.filePath("Шифрованное фото/" + name); }
    QStringList written() const
    {
        // QDir::Hidden is needed for names such as ".hidden.zelt". A folder not yet created lists
        // as empty, so this also works when nothing was written.
        return QDir(target.filePath("Шифрованное фото"))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void encrypt(const QStringList& chosen, const QString& typedTarget, bool all = false)
    {
        window.findChild<QCheckBox*>("wholeFolderCheckBox")->setChecked(all);
        script.answerOpen(chosen);
        script.answerSave(typedTarget);
        // The strip is hidden afterwards but keeps the maximum the batch set.
        auto* bar = window.findChild<QProgressBar*>("progressBar");
        // A marker none of these small batches would set, which tells a maximum of 0 set by a
        // batch from a bar that was never touched.
        bar->setMaximum(12345);
        window.encryptPhotos();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(finishWindowRuns());
        if (bar->maximum() != 12345) maxima.push_back(bar->maximum());
        EXPECT_TRUE(script.allAnswersUsed());
        EXPECT_TRUE(window.findChild<QWidget*>("progressStrip")->isHidden());
    }
};

TEST_F(EncryptFixture, OnePhotoTakesTheTypedName)
{
    writeJpeg(src("IMG_1.JPG"), 20, 10);
    encrypt({src("IMG_1.JPG")}, target.filePath("отпуск"));
    EXPECT_EQ(written(), QStringList{"отпуск.zelt"});
    // The header holds the extension of the source in lower case: ".JPG" is read back as ".jpg".
    EXPECT_EQ(umbravue::cipher::readPhotoHeader(umbravue::toFsPath(out("отпуск.zelt"))), ".jpg");

    const OpenFileRequest& open = script.openRequests().at(0);
    // Compared character by character: the label before the bar names fewer patterns than the list
    // after it, and the adjacent literals join into one string.
    EXPECT_EQ(
        open.filter,
        "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
        "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*."
        "rle;*.heic;*.heif;*.avif;*.webp;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*."
        "mp4;"
        "*.mov;*.m4v;*.3gp;*.mkv;*.webm;*.avi");
    EXPECT_TRUE(open.multiSelect);
    const SaveFileRequest& save = script.saveRequests().at(0);
    EXPECT_EQ(save.folder, source.path());
    EXPECT_EQ(save.proposedName, "IMG_1.JPG");
    EXPECT_TRUE(save.filter.isEmpty());
    EXPECT_TRUE(save.defaultExtension.isEmpty());

    // The next run starts in the remembered folders; an existing target is refused.
    encrypt({src("IMG_1.JPG")}, target.filePath("отпуск.jpg"));
    EXPECT_EQ(script.openRequests().at(1).folder, source.path());
    EXPECT_EQ(script.saveRequests().at(1).folder, target.path());
    // The typed extension does not make a new name: "отпуск.jpg" leads to отпуск.zelt again, which
    // the first run has written.
    EXPECT_EQ(script.messages(),
              QStringList{"Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ ФАЙЛА."});
    // Neither run with one chosen photo set the bar's maximum.
    EXPECT_TRUE(maxima.empty());
}

// The session's format as the tests leave it: compatible, at the default cost.
struct SessionWritingReset {
    // Done in a destructor so that a test left early by a failed ASSERT also restores the defaults
    // for the tests after it.
    ~SessionWritingReset() { umbravue::cipher::programSessionWriting() = {}; }
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The plain bytes of a sealed photo, read under the code with a key ring of its own.
QByteArray unsealed(const QString& path, std::u16string_view code)
{
    // A separate ring shows that the code alone opens the file, without keys the program's ring
    // already holds.
    umbravue::cipher::SealedKeyRing ring;
    EXPECT_TRUE(ring.setCode(code));
    umbravue::cipher::SealedPhotoReader reader(ring, umbravue::toFsPath(path));
    EXPECT_EQ(reader.result(), umbravue::cipher::ReadResult::Ok) << path.toStdString();
    QByteArray plain(qsizetype(reader.size()), '\0');
    reader.read(
        std::span(reinterpret_cast<std::uint8_t*>(plain.data()), std::size_t(plain.size())));
    return plain;
}

// "надёжный" in the code window (opened by "Код") makes the batches of the session write
// sealed files, all under the session's one salt (bytes 17 to 32 of each header).
TEST_F(EncryptFixture, TheSealedChoiceWritesSealedFilesUnderOneSaltForTheSession)
{
    SessionWritingReset reset;
    umbravue::cipher::programSessionWriting().sealedParams = {1, 8};  // a cheap derivation
    // The widths come out as 8, 16 and 24 for a, b and c, so the three photos differ in content
    // and a mix-up would show.
    for (const char* name : {"a.jpg", "b.png", "c.jpg"})
        writeJpeg(src(name), 8 + 8 * (*name - 'a'), 8);
    // Set up before openCodeWindow(), because the modal window has to be answered while that call
    // is still running.
    whenModalShows([](QWidget* codeWindow) {
        QTest::mouseClick(codeWindow->findChild<QRadioButton*>("sealedFormatChoice"),
                          Qt::LeftButton);
        codeWindow->close();
    });
    window.openCodeWindow();

    encrypt({src("a.jpg"), src("b.png")}, target.filePath("x"));
    // Several photos go under their hidden names, under the keys of their salt.
    const QStringList files = written();
    ASSERT_EQ(files.size(), 2);
    const QByteArray salt = contentsOf(out(files[0])).mid(17, 16);
    umbravue::cipher::SealedSalt saltBytes{};
    std::copy(salt.begin(), salt.end(), saltBytes.begin());
    // The expected names can be worked out only now: they depend on keys derived from the salt
    // just read, with the same {1, 8} cost as the batch used.
    const auto keys = umbravue::cipher::programSealedKeyRing().keysFor(saltBytes, {1, 8});
    const auto hidden = [&keys](const char* name) {
        return QString::fromStdString(umbravue::cipher::hiddenFileName(*keys, name));
    };
    // Compared as sets, since the sorted order of hidden names says nothing about the order of the
    // sources.
    ASSERT_EQ(QSet<QString>(files.begin(), files.end()),
              (QSet<QString>{hidden("a.jpg"), hidden("b.png")}));
    QTemporaryDir second;
    script.answerOpen(src("c.jpg"));
    script.answerSave(second.filePath("c"));
    window.encryptPhotos();
    ASSERT_TRUE(finishWindowRuns());
    // A photo encrypted alone keeps its typed name even when sealed, unlike the two of the first
    // batch.
    const QString c = second.filePath("Шифрованное фото/c.zelt");

    const QByteArray magic("\x89UVSEAL\x1A");
    for (const auto& [file, source] :
         {std::pair{out(hidden("a.jpg")), src("a.jpg")},
          std::pair{out(hidden("b.png")), src("b.png")}, std::pair{c, src("c.jpg")}}) {
        const QByteArray sealed = contentsOf(file);
        EXPECT_TRUE(sealed.startsWith(magic)) << file.toStdString();
        // The salt was taken from the first batch, so the match for c.zelt shows that it lasts
        // across batches.
        EXPECT_EQ(sealed.mid(17, 16), salt) << file.toStdString();
        EXPECT_EQ(unsealed(file, u"код шифровки"), contentsOf(source)) << file.toStdString();
    }
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(script.problems().isEmpty());
}

TEST_F(EncryptFixture, OneMissingPhotoIsReported)
{
    encrypt({src("nothing.jpg")}, target.filePath("nothing.jpg"));
    EXPECT_EQ(script.messages(), QStringList{"Файла с этим именем в этой папке нет."});
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(EncryptFixture, SeveralPhotosKeepTheirNamesAndPassOverExistingTargets)
{
    for (const char* name : {"a.jpg", "b.png", "c.bmp"}) writeJpeg(src(name), 8, 8);
    ASSERT_TRUE(QDir(target.path()).mkpath("Шифрованное фото"));
    // Text that is no photo, so that any overwriting of the existing target shows in the
    // comparison below.
    writeFile(out("b.zelt"), "kept as it is");

    encrypt({src("a.jpg"), src("b.png"), src("gone.gif"), src("c.bmp")},
            target.filePath("ignored"));
    EXPECT_EQ(written(), (QStringList{"a.zelt", "b.zelt", "c.zelt"}));
    QFile kept(out("b.zelt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept as it is");
    // Four photos were chosen but the maximum is 3, so it is not simply the number chosen.
    EXPECT_EQ(maxima, std::vector<std::int64_t>{3});
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(EncryptFixture, AWholeFolderOnceAndAgain)
{
    // Upper-case extensions, ".jpeg" and dot files all count as photos; the .svg file and the
    // photo in the subfolder below must be left out.
    for (const char* name : {"IMG_2.JPG", "IMG_10.jpeg", ".hidden.png"}) writeJpeg(src(name), 8, 8);
    writeFile(src("notes.svg"), "x");
    ASSERT_TRUE(QDir(source.path()).mkpath("Шифрованное фото"));
    writeJpeg(src("Шифрованное фото/inner.jpg"), 8, 8);

    // With the whole folder ticked, the chosen photo only points to its folder.
    encrypt({src("IMG_2.JPG")}, target.filePath("any"), true);
    EXPECT_EQ(written(), (QStringList{".hidden.zelt", "IMG_10.zelt", "IMG_2.zelt"}));
    EXPECT_EQ(maxima, std::vector<std::int64_t>{3});

    // encrypt() appends, so the first run's entry has to go before the second is checked.
    maxima.clear();
    encrypt({src("IMG_2.JPG")}, target.filePath("any"), true);
    EXPECT_EQ(written().size(), 3);
    // All three targets exist by now, so the batch sets a maximum of 0, which the marker lets the
    // test see.
    EXPECT_EQ(maxima, std::vector<std::int64_t>{0});
}

TEST_F(EncryptFixture, CtrlHeldStopsABatchBeforeItsFirstPhoto)
{
    for (const char* name : {"a.jpg", "b.jpg"}) writeJpeg(src(name), 8, 8);
    // Stays in force until the end of the test, so it covers both the chosen photos and the whole
    // folder.
    seams::CtrlHeldOverride ctrl([] { return true; });
    encrypt({src("a.jpg"), src("b.jpg")}, target.filePath("x"));
    EXPECT_TRUE(written().isEmpty());
    encrypt({src("a.jpg")}, target.filePath("x"), true);
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(EncryptFixture, CancellingADialogStopsTheSlideshowAndWritesNothing)
{
    writeJpeg(src("a.jpg"), 8, 8);
    window.handleKey(Qt::Key_1, Qt::NoModifier);
    // Started by hand, so the check below shows that encryptPhotos() stops it even when its first
    // dialog is cancelled.
    window.findChild<QTimer*>("slideshowTimer")->start();
    script.cancelOpen();
    window.encryptPhotos();
    EXPECT_FALSE(window.findChild<QTimer*>("slideshowTimer")->isActive());
    EXPECT_EQ(window.findChild<PanelButton*>("stopButton")->color(), QColor(24, 167, 153));

    script.answerOpen(src("a.jpg"));
    script.cancelSave();
    window.encryptPhotos();
    EXPECT_TRUE(written().isEmpty());
    // The queued save cancellation was used up, so the second run did get as far as its save
    // dialog.
    EXPECT_TRUE(script.allAnswersUsed());
}

}  // namespace
