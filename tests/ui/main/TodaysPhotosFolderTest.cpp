// A folder of the photos phones and cameras make today (HEIC, AVIF, WebP, JPEG XL and a DNG
// camera file), taken through the windows as a user takes it: browsed in the plain viewer and
// its sheet, converted to JPEG by the tool, encrypted as a whole, shown and previewed
// encrypted in the main window, and exported again.
#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "TestTiff.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "cipher/EncryptedPhotoFile.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/preview/PlainPreview.h"
#include "ui/tools/ConvertWindow.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

using namespace umbravue::ui;
using namespace umbravue::imaging::testing;
using namespace viewer_test;
using namespace preview_test;
using umbravue::ui::testing::finishWindowRuns;

namespace {

// Mean difference a channel may show between a shown photo and its source picture: the loss
// of the photo's own codec (HEVC at quality 90, AV1 at quantiser 10 to 20, WebP at quality 90,
// JPEG XL at distance 1, the DNG's JPEG preview at 95) on a smooth gradient. A picture shown
// turned, mirrored, stretched or with its colours swapped differs by 20 and more.
constexpr double CodecLoss = 3.0;
// The same after the tool's JPEG (quality as the tool writes it) on top of the codec's loss.
constexpr double CodecAndJpegLoss = 5.0;

struct TodaysPhoto {
    QString name;      // the file's name in the folder
    QByteArray bytes;  // as the encoder wrote it
    QImage upright;    // the source picture turned as the file tells
};

QImage turnedAnticlockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(-90));
}

QImage turnedClockwise(const QImage& image)
{
    return image.transformed(QTransform().rotate(90));
}

// Made once for the test program: heif-enc and avifenc take a while.
const std::vector<TodaysPhoto>& todaysPhotos()
{
    static const std::vector<TodaysPhoto> Photos = [] {
        const QImage picture = gradientPhoto(120, 90);
        const QByteArray png = encodeWithQt(picture, "png");
        return std::vector<TodaysPhoto>{
            // A phone held upright: the primary image is stored lying and turned on showing.
            {"a.heic",
             withRotationProperty(encodeWithTool({picture}, "heif-enc", {"-q", "90"}, "heic"), 1),
             turnedAnticlockwise(picture)},
            {"b.avif",
             encodeWithTool({picture}, "avifenc", {"--min", "10", "--max", "20", "-s", "8"},
                            "avif"),
             picture},
            {"c.webp",
             convertWithProgram("cwebp", png, "in.png", "out.webp",
                                {"-q", "90", "{in}", "-o", "{out}"}),
             picture},
            {"d.jxl", convertWithProgram("cjxl", png, "in.png", "out.jxl", {"{in}", "{out}"}),
             picture},
            // A camera held upright: the preview is stored lying, EXIF orientation 6.
            {"e.dng",
             writeDng({.sensor = quarterPhoto(120, 90),
                       .orientation = 6,
                       .previewJpeg = encodeWithQt(picture, "jpeg", 95),
                       .previewSize = picture.size()}),
             turnedClockwise(picture)},
        };
    }();
    return Photos;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString labelText(const QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(name)->text();
}

const QImage& shownPicture(const QWidget& window)
{
    return window.findChild<PhotoView*>("photoView")->picture();
}

// The photo of the table a viewer's path label names, by the name without its extension
// (an encrypted one is shown under "name.zelt").
const TodaysPhoto* photoNamed(const QString& path)
{
    for (const TodaysPhoto& photo : todaysPhotos())
        if (QFileInfo(photo.name).completeBaseName() == QFileInfo(path).completeBaseName())
            return &photo;
    return nullptr;
}

// Steps through the viewer's list once from the photo shown and checks each photo shown
// against its source; gives the names seen. Each name shown is followed by `mark`.
QStringList walkAndCompare(ViewerWindow& window, const QString& mark = {})
{
    QStringList seen;
    for (std::size_t step = 0; step < todaysPhotos().size(); ++step) {
        const QString status = labelText(window, "pathLabel");
        EXPECT_TRUE(status.endsWith(mark)) << status.toStdString();
        const QString path = status.chopped(mark.size());
        SCOPED_TRACE(path.toStdString());
        seen << QFileInfo(path).fileName();
        const TodaysPhoto* photo = photoNamed(path);
        if (photo == nullptr) {
            ADD_FAILURE() << "not a photo of the folder";
        } else {
            // A picture of another size counts as 255, with its own failure.
            EXPECT_LT(meanDifference(shownPicture(window), photo->upright), CodecLoss);
        }
        window.goForward();
    }
    seen.sort();
    return seen;
}

// Every cell of the sheet shows a picture: its middle is not the empty frame of a photo that
// did not decode. (The pixels themselves are compared in the viewers.)
void expectCellForEach(const PreviewWindow& preview, const umbravue::browse::PhotoList& list)
{
    ASSERT_TRUE(preview.sheet().built);
    ASSERT_EQ(list.count(), int(todaysPhotos().size()));
    for (int n = 0; n < list.count(); ++n) {
        const TodaysPhoto* photo = photoNamed(QString::fromStdString(list.pathAt(n)));
        ASSERT_NE(photo, nullptr) << n;
        EXPECT_NE(cellMiddle(preview, n), SheetBackground) << photo->name.toStdString();
    }
}

struct TodaysPhotosFolder : ::testing::Test {
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow main;

    QString photo(const QString& name) const { return folder.filePath(name); }
    void SetUp() override
    {
        for (const TodaysPhoto& sample : todaysPhotos()) {
            ASSERT_FALSE(sample.bytes.isEmpty()) << sample.name.toStdString();
            writeFile(photo(sample.name), sample.bytes);
        }
    }
    QStringList names() const
    {
        QStringList names;
        for (const TodaysPhoto& sample : todaysPhotos()) names << sample.name;
        return names;
    }
};

TEST_F(TodaysPhotosFolder, IsBrowsedInThePlainViewerAndItsSheetAndConvertedToJpeg)
{
    main.openPlainViewer();
    PlainViewer* viewer = main.plainViewer();
    ASSERT_NE(viewer, nullptr);
    script.answerOpen(photo("a.heic"));
    viewer->openPhoto();
    EXPECT_EQ(walkAndCompare(*viewer), names());
    EXPECT_EQ(viewer->photoSize(), todaysPhotos()[0].upright.size());

    viewer->openPreview();
    auto* preview = qobject_cast<PlainPreview*>(viewer->preview());
    ASSERT_NE(preview, nullptr);
    preview->buildThumbnailSheet();
    waitForSheet(*preview);
    expectCellForEach(*preview, viewer->photoList());

    // "Конвертировать", all photos of the folder to JPEG: upright pixels, no orientation left
    // for a reader to apply again.
    ConvertWindow convert(nullptr, viewer->photoList());
    convert.show();
    QTest::mouseClick(convert.findChild<QLabel*>("convertModeLabel"), Qt::LeftButton);
    convert.findChild<QRadioButton*>("toJpegChoice")->setChecked(true);
    convert.findChild<QCheckBox*>("allFilesCheckBox")->setChecked(true);
    script.answerSave(photo("JPEG"));
    QTest::mouseClick(convert.findChild<PanelButton*>("runButton"), Qt::LeftButton);
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("\n").toStdString();
    for (const TodaysPhoto& source : todaysPhotos()) {
        const QString written = photo("JPEG/" + QFileInfo(source.name).completeBaseName() + ".jpg");
        SCOPED_TRACE(written.toStdString());
        QImageReader reader(written);
        reader.setAutoTransform(true);
        EXPECT_EQ(reader.format(), "jpeg");
        const QImage jpeg = reader.read();
        EXPECT_LT(meanDifference(jpeg, source.upright), CodecAndJpegLoss);
    }
}

TEST_F(TodaysPhotosFolder, IsEncryptedWholeViewedPreviewedAndExportedByteForByte)
{
    const ProgramCode code{u"код сегодняшних фото"};
    QTemporaryDir target;

    // "Шифровать" with the whole folder ticked.
    main.findChild<QCheckBox*>("wholeFolderCheckBox")->setChecked(true);
    script.answerOpen(photo("a.heic"));
    script.answerSave(target.filePath("любое"));
    main.encryptPhotos();
    ASSERT_TRUE(finishWindowRuns());
    const QString encrypted = target.filePath("Шифрованное фото");
    ASSERT_EQ(QDir(encrypted).entryList(QDir::Files, QDir::Name),
              (QStringList{"a.zelt", "b.zelt", "c.zelt", "d.zelt", "e.zelt"}));
    for (const TodaysPhoto& sample : todaysPhotos()) {
        const auto read = umbravue::cipher::readEncryptedPhoto(
            umbravue::cipher::programKeyTables(),
            umbravue::toFsPath(encrypted + "/" + QFileInfo(sample.name).completeBaseName() +
                               ".zelt"));
        ASSERT_EQ(read.result, umbravue::cipher::ReadResult::Ok) << sample.name.toStdString();
        EXPECT_EQ(read.extension, "." + QFileInfo(sample.name).suffix().toStdString());
    }

    // The main window shows each one upright and its preview draws them.
    script.answerOpen(encrypted + "/a.zelt");
    main.openPhoto();
    EXPECT_EQ(walkAndCompare(main, OlderFormatMark),
              (QStringList{"a.zelt", "b.zelt", "c.zelt", "d.zelt", "e.zelt"}));
    main.openPreview();
    auto* preview = qobject_cast<EncryptedPreview*>(main.preview());
    ASSERT_NE(preview, nullptr);
    waitForSheet(*preview);
    expectCellForEach(*preview, main.photoList());

    // "Дешифровать всё": each photo as it was, under its own extension.
    script.answerSave(target.filePath("что угодно.jpg"));
    main.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join("\n").toStdString();
    const QString decrypted = target.filePath("Дешифрованное фото");
    EXPECT_EQ(QDir(decrypted).entryList(QDir::Files, QDir::Name), names());
    for (const TodaysPhoto& sample : todaysPhotos())
        EXPECT_EQ(bytesOf(decrypted + "/" + sample.name), sample.bytes)
            << sample.name.toStdString();
}

}  // namespace
