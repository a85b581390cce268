// Sealed photos of every format the program reads, each changed in every way the cipher's
// tamper table knows, taken through every path that shows or writes a photo: the main
// window's display, its Up copy, "Дешифровать всё", the preview's sheet and its copy. None
// may crash the program, show or draw any part of a picture, or write a file; each says the
// photo is damaged. The photos are large enough for four chunks, so that a change can sit in
// a chunk a decoder reads late or never (behind a JPEG's end, in a camera file's sensor data).
#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "SealedTampers.h"
#include "TestTiff.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "base/SafeOutputFile.h"
#include "cipher/SealedPhotoFile.h"
#include "fileops/FileMessages.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/services/Pointer.h"
#include "ui/widgets/PhotoView.h"

#include <QDirIterator>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <vector>

using namespace umbravue::ui;
using namespace umbravue::imaging::testing;
using namespace viewer_test;
using namespace preview_test;
using umbravue::testing::SealedFileBytes;
using umbravue::ui::testing::finishWindowRuns;

namespace {

const QString Damaged = QString(21, ' ') + "ФАЙЛ ПОВРЕЖДЁН";
const QString DamagedMessage = QStringLiteral("Файл повреждён.");

// Noise over a gradient: no codec packs it small, so every photo fills four chunks or more.
QImage noisyPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(0, 95);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb(x * 160 / width + noise(random), y * 160 / height + noise(random),
                                noise(random) * 2));
    return image;
}

struct Sample {
    const char* extension;
    QByteArray bytes;
};

// Made once for the test program: the encoders of today's formats take a while.
const std::vector<Sample>& samples()
{
    static const std::vector<Sample> Samples = [] {
        const QImage picture = noisyPhoto(640, 480);
        const QByteArray png = encodeWithQt(picture, "png");
        const QByteArray jpeg = encodeWithQt(picture, "jpeg", 95);
        return std::vector<Sample>{
            {".jpg", jpeg},
            {".png", png},
            {".bmp", encodeWithQt(picture, "bmp")},
            {".gif", encodeGif(picture)},
            {".tif", encodeWithQt(picture, "tiff")},
            {".webp", encodeWithCwebp(picture, {"-q", "95"})},
            {".jxl",
             convertWithProgram("cjxl", png, "in.png", "out.jxl", {"-d", "0.3", "{in}", "{out}"})},
            {".heic", encodeWithTool({picture}, "heif-enc", {"-q", "95"}, "heic")},
            {".avif",
             encodeWithTool({picture}, "avifenc", {"--min", "0", "--max", "4", "-s", "8"}, "avif")},
            // The preview comes first; the sensor data, which showing never reads, after it.
            {".dng", writeDng({.sensor = picture,
                               .orientation = 1,
                               .previewJpeg = encodeWithQt(picture, "jpeg", 60),
                               .previewSize = picture.size()})},
        };
    }();
    return Samples;
}

SealedFileBytes bytesOf(const QString& path)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return {bytes.begin(), bytes.end()};
}

// The plain bytes sealed under the program's code at a cheap cost (stored in the header), in
// either version of the format.
SealedFileBytes sealed(const QTemporaryDir& work, const QByteArray& plain, const char* extension,
                       int version)
{
    const QString target = work.filePath("sealed.zelt");
    QFile::remove(target);
    const auto& keys =
        *umbravue::cipher::programSealedKeyRing().writingKeys(umbravue::cipher::SealedParams{1, 8});
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(plain.data()),
                          std::size_t(plain.size()));
    umbravue::base::SafeOutputFile out(umbravue::toFsPath(target),
                                       umbravue::base::ExistingTarget::Refuse);
    if (version == 1)
        umbravue::cipher::writeVersion1SealedBytes(keys, bytes, extension, out);
    else
        umbravue::cipher::writeSealedBytes(keys, bytes, std::string("sealed") + extension, out);
    out.commit();
    return bytesOf(target);
}

// Every file below `folder`, folders left out.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

struct TamperedSealedPhotos : ::testing::Test {
    ProgramCode code{u"код проверки подделок"};
    QTemporaryDir work;
    QTemporaryDir target;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    seams::PointerOverride pointer{QPoint(1, 1)};

    // The tampered forms of one sample as t00.zelt, t01.zelt ... in a folder of their own;
    // gives their changes' names in list order.
    std::vector<std::string> writeTampered(const Sample& sample, const QString& folder, int version)
    {
        const SealedFileBytes original = sealed(work, sample.bytes, sample.extension, version);
        QByteArray reversed = sample.bytes;
        std::reverse(reversed.begin(), reversed.end());
        const SealedFileBytes other = sealed(work, reversed, sample.extension, version);
        const std::size_t fourChunks =
            (version == 1 ? umbravue::testing::SealedHead : umbravue::testing::SealedHead2) +
            3 * umbravue::testing::SealedStoredChunk + 100;
        if (original.size() < fourChunks) {
            ADD_FAILURE() << "too small for the table: " << original.size();
            return {};
        }
        std::vector<std::string> names;
        if (original.size() != other.size()) {
            ADD_FAILURE() << "the two files differ in length";
            return {};
        }
        for (const auto& tamper : umbravue::testing::sealedTampers(original.size(), version)) {
            SealedFileBytes changed = original;
            tamper.change(changed, other);
            const QString name =
                QString("%1/t%2.zelt").arg(folder).arg(names.size(), 2, 10, QChar('0'));
            writeFile(name, QByteArray(reinterpret_cast<const char*>(changed.data()),
                                       qsizetype(changed.size())));
            names.emplace_back(tamper.what);
        }
        return names;
    }
};

// Puts the n-th cell of the sheet in view and the pointer on it.
void pointAtCell(PreviewWindow& preview, seams::PointerOverride& pointer, int n)
{
    auto* box = preview.findChild<QScrollArea*>("scrollArea");
    box->verticalScrollBar()->setValue(cellCorner(preview, n).y() - umbravue::browse::SheetMargin);
    pointer.moveTo(cellOnScreen(preview, n));
}

TEST_F(TamperedSealedPhotos, NoChangedSealedPhotoIsShownDrawnOrWrittenInAnyFormat)
{
    for (const int version : {1, 2})
        for (const Sample& sample : samples()) {
            SCOPED_TRACE(::testing::Message() << sample.extension << " in version " << version);
            ASSERT_FALSE(sample.bytes.isEmpty());
            const QString folder =
                work.filePath(QString(sample.extension).mid(1) + QString::number(version));
            ASSERT_TRUE(QDir().mkpath(folder));
            const std::vector<std::string> tampers = writeTampered(sample, folder, version);
            const int count = int(tampers.size());
            ASSERT_GT(count, 0);
            MainWindow window;
            script = ScriptedPrompts();
            script.answerOpen(folder + "/t00.zelt");
            window.openPhoto();
            ASSERT_EQ(window.photoList().count(), count);

            // The display and the Up copy, photo by photo.
            for (int n = 0; n < count; ++n) {
                SCOPED_TRACE(tampers[std::size_t(n)]);
                ASSERT_EQ(window.photoList().position(), n);
                EXPECT_EQ(window.findChild<QLabel*>("pathLabel")->text(), Damaged);
                script = ScriptedPrompts();
                script.answerSave(target.filePath("one"));
                EXPECT_TRUE(window.handleKey(Qt::Key_Up, Qt::NoModifier));
                EXPECT_EQ(script.messages(), QStringList{DamagedMessage});
                window.goForward();
            }
            EXPECT_FALSE(window.photoShown());
            EXPECT_TRUE(window.findChild<PhotoView*>("photoView")->picture().isNull());

            // "Дешифровать всё" writes nothing and tells of each photo.
            std::vector<umbravue::fileops::UnwrittenFile> passed;
            for (int n = 0; n < count; ++n)
                passed.push_back({window.photoList().pathAt(n), "пропущено: файл повреждён"});
            script = ScriptedPrompts();
            script.answerSave(target.filePath("all"));
            window.exportAllPhotos();
            ASSERT_TRUE(finishWindowRuns());
            EXPECT_EQ(script.messages(), QStringList{QString::fromStdString(
                                             umbravue::fileops::unwrittenFilesText(passed))});

            // The preview draws no cell, and its copy writes nothing.
            window.openPreview();
            auto* preview = qobject_cast<EncryptedPreview*>(window.preview());
            ASSERT_NE(preview, nullptr);
            waitForSheet(*preview);
            for (int n = 0; n < count; ++n) {
                SCOPED_TRACE(tampers[std::size_t(n)]);
                EXPECT_EQ(cellMiddle(*preview, n), SheetBackground);
                pointAtCell(*preview, pointer, n);
                script = ScriptedPrompts();
                script.answerSave(target.filePath("copy"));
                EXPECT_TRUE(preview->handleKey(Qt::Key_C, Qt::NoModifier));
                EXPECT_EQ(script.messages(), QStringList{DamagedMessage});
            }
            preview->close();
            EXPECT_EQ(filesBelow(target.path()), QStringList{});
        }
}

}  // namespace
