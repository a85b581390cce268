// A phone folder of photos and videos taken through the windows as a user takes it: browsed
// in the plain viewer and its sheet, where a video shows the neutral picture with the play
// mark, the turns and the wallpaper pass it over, and it is copied and moved; encrypted whole, shown and previewed encrypted
// in the main window, and exported again byte for byte.
#include "VideoSamples.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/RecordingDesktop.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "imaging/VideoPicture.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/preview/PlainPreview.h"
#include "ui/tools/CompressWindow.h"
#include "ui/tools/ConvertWindow.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;
using umbravue::ui::testing::finishWindowRuns;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString statusOf(const QWidget& window)
{
    return window.findChild<QLabel*>("pathLabel")->text();
}

const QImage& shownPicture(const QWidget& window)
{
    return window.findChild<PhotoView*>("photoView")->picture();
}

struct PhoneVideosFolder : ::testing::Test {
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow main;
    QStringList names;  // every file of the folder, in the order the lists take them

    QString path(const QString& name) const { return folder.filePath(name); }
    void SetUp() override
    {
        for (const auto& kind : umbravue::testing::VideoSampleKinds)
            UMBRAVUE_MAKE_VIDEO(kind.sample, umbravue::toFsPath(path(kind.name)));
        writeFile(path("IMG_2.jpg"), jpegBytes(64, 48, Qt::darkGreen));
        writeFile(path("IMG_10.jpg"), jpegBytes(48, 64, Qt::darkRed));
        names = {"cut.mp4",       "h264.mp4",    "h265.mp4",   "IMG_2.jpg", "IMG_10.jpg",
                 "quicktime.mov", "rotated.mp4", "silent.mp4", "vp9.webm"};
    }
    static bool isVideo(const QString& name) { return !name.endsWith(".jpg"); }

    // Steps once through the viewer's list from its first photo: a video shows the neutral
    // picture, a photo its own; the status names each. Gives the names seen.
    QStringList walk(ViewerWindow& window, const QString& mark = {})
    {
        QStringList seen;
        for (qsizetype step = 0; step < names.size(); ++step) {
            const QString status = statusOf(window);
            EXPECT_TRUE(status.endsWith(mark)) << status.toStdString();
            const QString name = QFileInfo(status.chopped(mark.size())).fileName();
            seen << name;
            const QImage& picture = shownPicture(window);
            if (isVideo(names[step]))
                EXPECT_EQ(picture, umbravue::imaging::videoPlaceholder()) << name.toStdString();
            else
                EXPECT_NE(picture.size(), umbravue::imaging::VideoPlaceholderSize);
            window.goForward();
        }
        return seen;
    }
    // Every cell shows a picture; a video's has the play mark in its middle: the dark
    // triangle on the light disc.
    void expectCells(const PreviewWindow& preview, int count)
    {
        ASSERT_TRUE(preview.sheet().built);
        for (int n = 0; n < count; ++n) {
            const QColor middle = cellMiddle(preview, n);
            EXPECT_NE(middle, SheetBackground) << n;
            if (!isVideo(names[n])) continue;
            const QPoint onDisc = cellCorner(preview, n) + QPoint(105 - 10, 105);
            EXPECT_LT(middle.lightness(), 60) << n;  // the triangle
            EXPECT_GT(sheetPixel(preview, onDisc).lightness(), 200) << n;
        }
    }
};

TEST_F(PhoneVideosFolder, IsBrowsedInThePlainViewerWhereToolsAndTurnsPassVideosOver)
{
    main.openPlainViewer();
    PlainViewer* viewer = main.plainViewer();
    ASSERT_NE(viewer, nullptr);
    RecordingDesktop desktop;
    desktop.desktops = {"gnome"};
    viewer->setDesktopCalls(desktop);
    script.answerOpen(path("cut.mp4"));
    viewer->openPhoto();
    EXPECT_EQ(walk(*viewer), names);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("\n").toStdString();

    // On a video, a turn and the wallpaper say why they do nothing; the file stays.
    viewer->photoList().setPosition(0);
    viewer->showCurrentPhoto();
    ASSERT_EQ(statusOf(*viewer), path("cut.mp4"));
    const QByteArray before = bytesOf(path("cut.mp4"));
    viewer->rotateRight();
    viewer->setAsWallpaper();
    EXPECT_EQ(script.messages(),
              (QStringList{"Видео не обрабатывается", "Видео не обрабатывается"}));
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_EQ(bytesOf(path("cut.mp4")), before);

    viewer->openPreview();
    auto* preview = qobject_cast<PlainPreview*>(viewer->preview());
    ASSERT_NE(preview, nullptr);
    preview->buildThumbnailSheet();
    waitForSheet(*preview);
    expectCells(*preview, int(names.size()));

    // The tools' work on the one current file stops before asking where to write.
    {
        CompressWindow compress(nullptr, viewer->photoList());
        compress.show();
        QTest::mouseClick(compress.findChild<PanelButton*>("runButton"), Qt::LeftButton);
        ConvertWindow convert(nullptr, viewer->photoList());
        convert.show();
        QTest::mouseClick(convert.findChild<QLabel*>("convertModeLabel"), Qt::LeftButton);
        convert.findChild<QRadioButton*>("toJpegChoice")->setChecked(true);
        QTest::mouseClick(convert.findChild<PanelButton*>("runButton"), Qt::LeftButton);
    }
    EXPECT_EQ(script.messages().size(), 4);
    EXPECT_EQ(script.messages().last(), "Видео не обрабатывается");
    EXPECT_TRUE(script.saveRequests().empty());

    // Copied and moved byte for byte under its own extension.
    QTemporaryDir elsewhere;
    script.answerSave(elsewhere.filePath("clip"));
    viewer->copyPhoto();
    EXPECT_TRUE(bytesOf(elsewhere.filePath("Скопированное фото/clip.mp4")) == before);
    script.answerSave(elsewhere.filePath("moved"));
    viewer->movePhoto();
    EXPECT_TRUE(bytesOf(elsewhere.filePath("moved.mp4")) == before);
    EXPECT_FALSE(QFile::exists(path("cut.mp4")));
    EXPECT_EQ(script.messages().size(), 4);
}

TEST_F(PhoneVideosFolder, IsEncryptedWholeViewedPreviewedAndExportedByteForByte)
{
    const ProgramCode code{u"код телефонной папки"};
    QTemporaryDir target;
    main.findChild<QCheckBox*>("wholeFolderCheckBox")->setChecked(true);
    script.answerOpen(path("IMG_2.jpg"));
    script.answerSave(target.filePath("любое"));
    main.encryptPhotos();
    ASSERT_TRUE(finishWindowRuns());
    const QString encrypted = target.filePath("Шифрованное фото");
    QStringList encryptedNames;
    for (const QString& name : names)
        encryptedNames << QFileInfo(name).completeBaseName() + ".zelt";
    QStringList onDisk = QDir(encrypted).entryList(QDir::Files, QDir::Name);
    QStringList expected = encryptedNames;
    onDisk.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    ASSERT_EQ(onDisk, expected);

    script.answerOpen(encrypted + "/cut.zelt");
    main.openPhoto();
    EXPECT_EQ(walk(main, OlderFormatMark), encryptedNames);
    main.openPreview();
    auto* preview = qobject_cast<EncryptedPreview*>(main.preview());
    ASSERT_NE(preview, nullptr);
    waitForSheet(*preview);
    expectCells(*preview, int(names.size()));

    script.answerSave(target.filePath("что угодно.mp4"));
    main.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("\n").toStdString();
    const QString decrypted = target.filePath("Дешифрованное фото");
    for (const QString& name : names)
        EXPECT_TRUE(bytesOf(decrypted + "/" + name) == bytesOf(path(name))) << name.toStdString();
}

}  // namespace
