// The main window's preview of encrypted photos: thumbnails deciphered in memory, empty
// frames for photos it cannot show (another code, damaged, bytes that do not decode), the
// decrypted copy and showing the chosen photo in the main window.
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/services/Pointer.h"
#include "ui/services/RunCommand.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;

namespace {

// A different channel dominates in each colour, so a thumbnail in the wrong cell cannot pass for
// its neighbour.
const QColor Colors[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)};

// PNG keeps colours without loss, so the middle of a thumbnail can be compared with the colour
// given here.
QByteArray pngBytes(QColor color)
{
    return viewer_test::photoBytes(16, 12, color, "PNG");
}

// The program code and the pointer override are set up before the main window and outlive it,
// since members are destroyed in reverse order. The prompts are likewise still installed while the
// window closes.
struct EncryptedPreviewFixture : ::testing::Test {
    ProgramCode code{u"код предосмотра"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    seams::PointerOverride pointer{QPoint(1, 1)};
    MainWindow window;

    QString photo(const QString& name) const { return folder.filePath(name); }
    // Takes a full path, unlike open(), which takes a name inside the folder. The plain bytes pass
    // through a temporary source.png that is removed again, so it does not remain beside the
    // photos. The recorded extension is ".png" whatever the bytes are, and the copy test relies on
    // it. The default key tables are fetched anew at each call.
    void encrypt(const QString& name, const QByteArray& plain,
                 const umbravue::cipher::KeyTables& keys = umbravue::cipher::programKeyTables())
    {
        const QString source = folder.filePath("source.png");
        writeFile(source, plain);
        umbravue::cipher::encryptPhotoFile(keys, umbravue::toFsPath(source),
                                           umbravue::toFsPath(name), ".png");
        QFile::remove(source);
    }
    void open(const QString& name)
    {
        script.answerOpen(photo(name));
        window.openPhoto();
    }
    EncryptedPreview* openPreview()
    {
        // Shown, the window builds its sheet as soon as events run.
        window.openPreview();
        auto* preview = qobject_cast<EncryptedPreview*>(window.preview());
        // The sheet is built while events run, so callers may look at its cells only after this
        // wait. A window of another type gives null, which the tests check first.
        if (preview) waitForSheet(*preview);
        return preview;
    }
};

TEST_F(EncryptedPreviewFixture, ThumbnailsAreDecipheredAndOtherCodesLeaveEmptyFrames)
{
    for (int i = 0; i < 3; ++i) encrypt(photo(QString("a%1.zelt").arg(i)), pngBytes(Colors[i]));
    umbravue::cipher::KeyTables other;
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"другой код", other));
    // Enciphered with other key tables, and last by name, so it becomes cell 3 and list position
    // 3.
    encrypt(photo("a3.zelt"), pngBytes(Colors[0]), other);
    open("a0.zelt");

    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), "Предосмотр");
    EXPECT_TRUE(preview->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(preview->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(preview->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(preview->findChild<QMenu*>("contextMenu")->actions().size(), 6);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(near(cellMiddle(*preview, n), Colors[n])) << n;
    // Compared exactly, unlike the thumbnails: a photo that cannot be deciphered leaves the plain
    // background in its cell.
    EXPECT_EQ(cellMiddle(*preview, 3), SheetBackground);
    EXPECT_TRUE(preview->sheet().built);
    // The number of photos, then how many lie beyond the sheet: all four fit, so none are left.
    EXPECT_EQ(preview->findChild<QLabel*>("countLabel")->text(), "4-0");
    EXPECT_TRUE(script.messages().isEmpty());

    // Space over the photo of another code shows it in the main window, which reports it.
    pointer.moveTo(cellOnScreen(*preview, 3));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(window.photoList().position(), 3);
    EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(),
              QString(21, ' ') + "ФОТО ЗАШИФРОВАННО ДРУГИМ КОДОМ");
}

// The last line of the name box: the list position of the photo picked.
QString pickedPosition(const ScriptedPrompts& script)
{
    // With a message such as "folder/\nIMG_7.zelt\n1 КБ\n0" this returns "0". Without any message
    // the empty string matches no position, so a pick that did nothing fails the test.
    return script.messages().isEmpty() ? QString() : script.messages().last().section('\n', -1);
}

TEST_F(EncryptedPreviewFixture, PhotosThatDoNotDecodeLeaveEmptyFramesAndTheBuildGoesOn)
{
    QByteArray noise(3000, '\0');
    // Repeatable noise without a random source: the first two bytes are 13 and 151. The largest
    // product, 2999 * 7919, is about 23.7 million and fits an int.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    const QByteArray png = pngBytes(Colors[1]);
    // The first three kinds are properly encrypted, so deciphering works and decoding the picture
    // fails. The last is written as it is, so it already fails as an encrypted photo.
    const struct {
        const char* what;
        std::function<void(const QString& path)> write;
    } kinds[] = {
        {"bytes that are no picture", [&](const QString& p) { encrypt(p, "no picture at all"); }},
        {"a PNG cut short", [&](const QString& p) { encrypt(p, png.left(png.size() / 2)); }},
        {"a picture of a kind not read", [&](const QString& p) { encrypt(p, "P7\nWIDTH 4\n"); }},
        {"bytes of no encrypted photo", [&](const QString& p) { writeFile(p, noise); }},
    };
    int run = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // The rising number sorts the new photos after those of earlier runs, so they are the last
        // three of the list.
        const QString prefix = QString("k%1_").arg(run++);
        encrypt(photo(prefix + "0.zelt"), pngBytes(Colors[0]));
        kind.write(photo(prefix + "1.zelt"));
        encrypt(photo(prefix + "2.zelt"), pngBytes(Colors[2]));
        open(prefix + "0.zelt");  // the folder anew: a fresh sheet of all photos so far
        const int count = window.photoList().count();

        // Messages add up over the runs, because the V key below shows one. The count is therefore
        // compared with its value before the preview opened.
        const qsizetype messagesBefore = script.messages().size();
        EncryptedPreview* preview = openPreview();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(script.messages().size(), messagesBefore);
        EXPECT_TRUE(preview->sheet().built);
        // The middle one of the newest three: with 3 photos it is cell 1, with 6 photos cell 4.
        // Its neighbours on both sides must still be drawn.
        const int bad = count - 2;
        EXPECT_TRUE(near(cellMiddle(*preview, bad - 1), Colors[0]));
        EXPECT_EQ(cellMiddle(*preview, bad), SheetBackground);
        EXPECT_TRUE(near(cellMiddle(*preview, bad + 1), Colors[2]));
        EXPECT_EQ(preview->findChild<QLabel*>("countLabel")->text(), QString("%1-0").arg(count));
        pointer.moveTo(cellOnScreen(*preview, bad + 1));
        EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
        // The empty frame keeps its cell. If the photo were left out instead, the cells after it
        // would pick positions one too low.
        EXPECT_EQ(pickedPosition(script), QString::number(bad + 1));
        preview->close();
    }
}

TEST_F(EncryptedPreviewFixture, PagingPastAPhotoThatDoesNotDecodeKeepsEveryCellPickable)
{
    constexpr int Count = 100;
    const QByteArray png = pngBytes(Colors[0]);
    for (int i = 0; i < Count; ++i) {
        // Padded to three digits, p000 to p099, so that the order by name is the order by number.
        const QString name = photo(QString("p%1.zelt").arg(i, 3, 10, QChar('0')));
        if (i == 90)
            encrypt(name, "these bytes are no picture at all");
        else
            encrypt(name, png);
    }
    open("p000.zelt");
    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    auto* countLabel = preview->findChild<QLabel*>("countLabel");
    // The size of a page is taken from the sheet, and the expected numbers below are derived from
    // it.
    const int portion = preview->sheet().portionCells;
    // The height for the whole list, used further down as a distance large enough to scroll back
    // to the top.
    const int sheetHeight = umbravue::browse::sheetHeight(Count);
    EXPECT_EQ(countLabel->text(), QString("100-%1").arg(Count - portion));

    // B draws the rest of the list past the photo that does not decode.
    EXPECT_TRUE(preview->handleKey(Qt::Key_B, Qt::NoModifier));
    waitForSheet(*preview);
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(countLabel->text(), "100-0");
    // The second page begins with the photo at position portion, so photo 90 is in cell 90 -
    // portion. If a page held 60, that would be cell 30.
    EXPECT_EQ(cellMiddle(*preview, 90 - portion), SheetBackground);
    preview->scrollSheetBy(-sheetHeight);  // the build left the box scrolled to its last row
    // The first cell of the page, the one right after the empty frame, and the last. In all three
    // the position is the cell number plus the portion.
    const struct {
        int cell, position;
    } picks[] = {{0, portion}, {90 - portion + 1, 91}, {Count - portion - 1, Count - 1}};
    for (const auto& pick : picks) {
        pointer.moveTo(cellOnScreen(*preview, pick.cell));
        EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
        EXPECT_EQ(pickedPosition(script), QString::number(pick.position)) << pick.cell;
    }

    // N goes back to the first page, whose cells pick their own photos.
    EXPECT_TRUE(preview->handleKey(Qt::Key_N, Qt::NoModifier));
    // N builds the sheet again, so its cells can be picked only after this wait.
    waitForSheet(*preview);
    EXPECT_EQ(countLabel->text(), QString("100-%1").arg(Count - portion));
    preview->scrollSheetBy(-sheetHeight);
    pointer.moveTo(cellOnScreen(*preview, 5));
    EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
    EXPECT_EQ(pickedPosition(script), "5");
}

TEST_F(EncryptedPreviewFixture, CopyWritesThePhotoDecryptedUnderItsRecordedExtension)
{
    const QByteArray plain = pngBytes(Colors[1]);
    encrypt(photo("IMG_7.zelt"), plain);
    encrypt(photo("IMG_8.zelt"), pngBytes(Colors[2]));
    open("IMG_7.zelt");
    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);

    pointer.moveTo(cellOnScreen(*preview, 0));
    // When the proposed name is accepted unchanged, the copy goes into a sub-folder of the photo's
    // folder, as the path opened below shows.
    script.answerSave(photo("IMG_7.png"));  // the proposal
    EXPECT_TRUE(preview->handleKey(Qt::Key_C, Qt::NoModifier));
    ASSERT_EQ(script.saveRequests().size(), 1u);
    EXPECT_EQ(script.saveRequests()[0].proposedName, photo("IMG_7.png"));
    QFile copy(photo("Скопированные файлы/IMG_7.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The copy has to equal the bytes that were encrypted, with nothing of the encrypted file's
    // header left in it.
    EXPECT_EQ(copy.readAll(), plain);

    // Another name is taken as typed, with the recorded extension added.
    script.answerSave(folder.filePath("holiday"));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    EXPECT_TRUE(QFile::exists(photo("holiday.png")));

    // The name of the encrypted file as stored, its header included, marked as a photo of the
    // older format.
    preview->handleKey(Qt::Key_V, Qt::NoModifier);
    // One message in all: the name box just opened. The two copies before it reported nothing.
    ASSERT_EQ(script.messages().size(), 1);
    // The size is that of the encrypted file, in units of 1000 bytes and cut down, so 1999 bytes
    // would read as 1. The last line of the box is the list position, 0.
    const qint64 size = QFileInfo(photo("IMG_7.zelt")).size();
    EXPECT_EQ(script.messages()[0], folder.path() + "/\nIMG_7.zelt" + OlderFormatMark + "\n" +
                                        QString::number(size / 1000) + " КБ\n0");
}

TEST_F(EncryptedPreviewFixture, AFullScreenMainWindowGetsItsPlaceOnTopBackWithSpaceOnly)
{
    for (int i = 0; i < 3; ++i) encrypt(photo(QString("a%1.zelt").arg(i)), pngBytes(Colors[i]));
    open("a0.zelt");
    window.show();
    window.toggleFullScreen();
    ASSERT_TRUE(window.inFullScreen());
    // Reads the window's flags at every call, because opening and leaving the preview changes
    // them.
    const auto onTop = [this] { return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(onTop());

    // The preview comes in front of the full-screen window; a double-click leaves it there.
    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(onTop());
    pointer.moveTo(cellOnScreen(*preview, 1));
    // The click needs a place in the view's own coordinates, so the overridden screen position is
    // mapped into them. Event and pointer then name the same cell.
    QTest::mouseDClick(preview->sheetView(), Qt::LeftButton, {},
                       preview->sheetView()->mapFromGlobal(pointer.position()));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(window.photoList().position(), 1);
    // The double-click chose the photo but did not give the main window its place on top back.
    EXPECT_FALSE(onTop());

    // The result is not needed: the preview was hidden, and the test goes on with the same
    // pointer, so the same window has to be shown again.
    openPreview();
    pointer.moveTo(cellOnScreen(*preview, 2));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(), photo("a2.zelt") + OlderFormatMark);
    // Leaving with Space restores the flag that opening the preview had taken away, and the window
    // has stayed in full screen.
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(window.inFullScreen());
}

}  // namespace
