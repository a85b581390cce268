// A photo of the older format forged without the code, put in place of a sealed one: every
// window that shows, describes or writes out a photo tells it is not authenticated, and where
// only sealed photos are read, every reader of the windows refuses it with its own text.
#include "cipher/OlderFormatForgery.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "cipher/ReadingRule.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/services/Pointer.h"
#include "ui/widgets/PhotoView.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;
using umbravue::ui::testing::finishWindowRuns;

namespace {

const QString RefusedStatus =
    QString(21, ' ') + QStringLiteral("ПОДЛИННОСТЬ НЕ ПРОВЕРЕНА: ФОТО СТАРОГО ФОРМАТА");
const QString RefusedMessage = QStringLiteral(
    "Подлинность фото не проверена: это старый формат, а читаются только надёжные фото.");
const QString Decrypted = QStringLiteral("Дешифрованное фото");

const QColor Known(220, 30, 30);
const QColor Wanted(30, 40, 220);
const QColor Sealed(30, 200, 40);

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the windows' reading mode for a test and reads both formats again afterwards.
struct ReadingModeScope {
    explicit ReadingModeScope(umbravue::cipher::ReadingMode mode)
    {
        umbravue::cipher::setProgramReadingMode(mode);
    }
    ~ReadingModeScope()
    {
        umbravue::cipher::setProgramReadingMode(umbravue::cipher::ReadingMode::BothFormats);
    }
};

// "a.zelt" sealed, and in place of the sealed "b.zelt" a forgery of the older format made
// from a known photo and its file under the code, opening as a photo the code's holder never
// encrypted.
struct ForgeryFixture : ::testing::Test {
    ProgramCode code{u"код для подделки"};
    QTemporaryDir folder;
    QTemporaryDir target;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    seams::PointerOverride pointer{QPoint(1, 1)};
    MainWindow window;
    QByteArray sealedPlain = photoBytes(32, 24, Sealed, "BMP");
    QByteArray wanted = photoBytes(32, 24, Wanted, "BMP");

    ForgeryFixture()
    {
        const QByteArray known = photoBytes(32, 24, Known, "BMP");
        EXPECT_EQ(known.size(), wanted.size());
        const QString knownPlain = target.filePath("known.bmp");
        const QString knownFile = target.filePath("known.zelt");
        writeFile(knownPlain, known);
        umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                           umbravue::toFsPath(knownPlain),
                                           umbravue::toFsPath(knownFile), ".bmp");
        seal("a.zelt", sealedPlain);
        seal("b.zelt", photoBytes(32, 24, Known, "BMP"));
        writeFile(photo("b.zelt"), QByteArray::fromStdString(forgery_test::forgeOlderFormat(
                                       known.toStdString(), bytesOf(knownFile).toStdString(),
                                       wanted.toStdString())));
        QFile::remove(knownPlain);
        QFile::remove(knownFile);
    }

    QString photo(const QString& name) const { return folder.filePath(name); }
    void seal(const QString& name, const QByteArray& plain)
    {
        const QString source = target.filePath("source.bmp");
        writeFile(source, plain);
        umbravue::cipher::sealPhotoFile(*umbravue::cipher::programSealedKeyRing().writingKeys(
                                            umbravue::cipher::SealedParams{1, 8}),
                                        umbravue::toFsPath(source), umbravue::toFsPath(photo(name)),
                                        umbravue::toFsPath(photo(name)).stem().string() + ".bmp");
        QFile::remove(source);
    }
    void open(const QString& name)
    {
        script.answerOpen(photo(name));
        window.openPhoto();
    }
    QString status() const { return window.findChild<QLabel*>("pathLabel")->text(); }
    QColor shownColour() const
    {
        const QImage picture = window.findChild<PhotoView*>("photoView")->picture();
        return picture.isNull() ? QColor() : picture.pixelColor(picture.rect().center());
    }
    EncryptedPreview* openPreview()
    {
        window.openPreview();
        auto* preview = qobject_cast<EncryptedPreview*>(window.preview());
        if (preview) waitForSheet(*preview);
        return preview;
    }
    // The name line of "Имя - V" over the n-th cell.
    QString describedName(EncryptedPreview& preview, int n)
    {
        pointer.moveTo(cellOnScreen(preview, n));
        const qsizetype before = script.messages().size();
        preview.handleKey(Qt::Key_V, Qt::NoModifier);
        return script.messages().size() == before + 1 ? script.messages().last().section('\n', 1, 1)
                                                      : QString();
    }
    QStringList written() const
    {
        return QDir(target.filePath(Decrypted)).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(ForgeryFixture, TheForgeryIsShownMarkedAsNotAuthenticatedEverywhere)
{
    open("a.zelt");
    EXPECT_EQ(status(), photo("a.bmp"));  // the sealed photo under the name sealed inside it
    window.goForward();
    EXPECT_TRUE(near(shownColour(), Wanted));
    EXPECT_EQ(status(), photo("b.zelt") + OlderFormatMark);

    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(near(cellMiddle(*preview, 0), Sealed));
    EXPECT_TRUE(near(cellMiddle(*preview, 1), Wanted));
    EXPECT_EQ(describedName(*preview, 0), "a.bmp");
    EXPECT_EQ(describedName(*preview, 1), "b.zelt" + OlderFormatMark);

    // Written out, it is the forger's photo: the status under it is what tells the user.
    pointer.moveTo(cellOnScreen(*preview, 1));
    script.answerSave(target.filePath("copy.bmp"));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(bytesOf(target.filePath("copy.bmp")), wanted);
    preview->close();
}

TEST_F(ForgeryFixture, SealedOnlyRefusesTheForgeryInEveryReaderOfTheWindows)
{
    const ReadingModeScope sealedOnly(umbravue::cipher::ReadingMode::SealedOnly);
    open("a.zelt");
    EXPECT_EQ(status(), photo("a.bmp"));  // the sealed photo under the name sealed inside it
    window.goForward();
    EXPECT_EQ(status(), RefusedStatus);
    EXPECT_TRUE(near(shownColour(), Sealed)) << "the sealed photo stays on screen";

    // The copy of the current photo, and the export of all from it.
    window.exportPhoto();
    EXPECT_EQ(script.messages(), QStringList{RefusedMessage});
    EXPECT_TRUE(script.saveRequests().empty());

    // The export of all does not depend on the current photo: from the forgery too it writes
    // the sealed photo and tells that it passed the forgery over, and why.
    script.answerSave(target.filePath("anything.bmp"));
    window.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(written(), QStringList{"a.bmp"});
    EXPECT_EQ(bytesOf(target.filePath(Decrypted + "/a.bmp")), sealedPlain);
    ASSERT_EQ(script.messages().size(), 2);
    EXPECT_TRUE(script.messages().back().contains("b.zelt"));
    EXPECT_TRUE(script.messages().back().contains("подлинность не проверена"));

    // The sheet leaves its frame empty, its copy refuses it, and it stays marked in "Имя - V".
    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(near(cellMiddle(*preview, 0), Sealed));
    EXPECT_EQ(cellMiddle(*preview, 1), SheetBackground);
    EXPECT_EQ(describedName(*preview, 1), "b.zelt" + OlderFormatMark);
    const std::size_t asked = script.saveRequests().size();
    const qsizetype before = script.messages().size();
    pointer.moveTo(cellOnScreen(*preview, 1));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(script.messages().mid(before), QStringList{RefusedMessage});
    EXPECT_EQ(script.saveRequests().size(), asked);

    // Chosen in the sheet, the main window reports it.
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_EQ(status(), RefusedStatus);
    EXPECT_EQ(written(), QStringList{"a.bmp"});
}

}  // namespace
