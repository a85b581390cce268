// The main window's preview of encrypted photos: thumbnails deciphered in memory, empty
// frames for photos it cannot show, the decoder's error for bytes that are no photo, the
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

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;

namespace {

const QColor Colors[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)};

QByteArray pngBytes(QColor color)
{
    return viewer_test::photoBytes(16, 12, color, "PNG");
}

struct EncryptedPreviewFixture : ::testing::Test {
    ProgramCode code{u"код предосмотра"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    seams::PointerOverride pointer{QPoint(1, 1)};
    MainWindow window;

    QString photo(const QString& name) const { return folder.filePath(name); }
    void encrypt(const QString& name, const QByteArray& plain,
                 const umbravue::cipher::KeyTables& keys = umbravue::cipher::programKeyTables())
    {
        const QString source = folder.filePath("source.png");
        writeFile(source, plain);
        umbravue::cipher::encryptPhotoFile(keys, toFsPath(source), toFsPath(name), ".png");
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
        QCoreApplication::processEvents();
        return qobject_cast<EncryptedPreview*>(window.preview());
    }
};

TEST_F(EncryptedPreviewFixture, ThumbnailsAreDecipheredAndOtherCodesLeaveEmptyFrames)
{
    for (int i = 0; i < 3; ++i) encrypt(photo(QString("a%1.zelt").arg(i)), pngBytes(Colors[i]));
    umbravue::cipher::KeyTables other;
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"другой код", other));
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
    EXPECT_EQ(cellMiddle(*preview, 3), SheetBackground);
    EXPECT_TRUE(preview->sheet().built);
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

TEST_F(EncryptedPreviewFixture, BytesThatDoNotDecodeEndTheBuildUnbuilt)
{
    encrypt(photo("a0.zelt"), pngBytes(Colors[0]));
    encrypt(photo("a1.zelt"), "these bytes are no picture at all");
    encrypt(photo("a2.zelt"), pngBytes(Colors[2]));
    open("a0.zelt");

    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].contains("a1.zelt"));
    EXPECT_FALSE(preview->sheet().built);
    EXPECT_FALSE(preview->building());
    EXPECT_TRUE(near(cellMiddle(*preview, 0), Colors[0]));
    EXPECT_EQ(cellMiddle(*preview, 2), SheetBackground);
    // The next build starts from the beginning of the list again.
    runCommand(preview, [preview] { preview->buildThumbnailSheet(); });
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(preview->thumbnailLoads(), 4);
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
    script.answerSave(photo("IMG_7.png"));  // the proposal
    EXPECT_TRUE(preview->handleKey(Qt::Key_C, Qt::NoModifier));
    ASSERT_EQ(script.saveRequests().size(), 1u);
    EXPECT_EQ(script.saveRequests()[0].proposedName, photo("IMG_7.png"));
    QFile copy(photo("Скопированные файлы/IMG_7.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), plain);

    // Another name is taken as typed, with the recorded extension added.
    script.answerSave(folder.filePath("holiday"));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    EXPECT_TRUE(QFile::exists(photo("holiday.png")));

    // The name of the encrypted file as stored, its header included.
    preview->handleKey(Qt::Key_V, Qt::NoModifier);
    ASSERT_EQ(script.messages().size(), 1);
    const qint64 size = QFileInfo(photo("IMG_7.zelt")).size();
    EXPECT_EQ(script.messages()[0],
              folder.path() + "/\nIMG_7.zelt\n" + QString::number(size / 1000) + " КБ\n0");
}

TEST_F(EncryptedPreviewFixture, AFullScreenMainWindowGetsItsPlaceOnTopBackWithSpaceOnly)
{
    for (int i = 0; i < 3; ++i) encrypt(photo(QString("a%1.zelt").arg(i)), pngBytes(Colors[i]));
    open("a0.zelt");
    window.show();
    window.toggleFullScreen();
    ASSERT_TRUE(window.inFullScreen());
    const auto onTop = [this] { return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    ASSERT_TRUE(onTop());

    // The preview comes in front of the full-screen window; a double-click leaves it there.
    EncryptedPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(onTop());
    pointer.moveTo(cellOnScreen(*preview, 1));
    QTest::mouseDClick(preview->sheetView(), Qt::LeftButton, {},
                       preview->sheetView()->mapFromGlobal(pointer.position()));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(window.photoList().position(), 1);
    EXPECT_FALSE(onTop());

    openPreview();
    pointer.moveTo(cellOnScreen(*preview, 2));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(), photo("a2.zelt"));
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(window.inFullScreen());
}

}  // namespace
