// Photos whose files are named on disk by a hash, their own names and lengths sealed inside,
// through the windows: the main window orders its list by the photos' names, among photos of
// the older formats in the same folder, and shows those names in its status line; the
// preview's "Имя - V" tells the name and the real size, never the padding; the decrypted
// copies are named after the photos, and a name typed in a dialog is used as typed; the
// delete confirmation and photos the program cannot open name the file on disk; the lock
// takes the names away with the pictures.
#include "ImagingTestSupport.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "base/SafeOutputFile.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "fileops/ShownPhotoNames.h"
#include "ui/dialogs/DeleteConfirmation.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/services/Pointer.h"
#include "ui/services/WindowJob.h"
#include "ui/widgets/PanelButton.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;
using umbravue::fromFsPath;
using umbravue::toFsPath;
using umbravue::ui::testing::finishWindowRuns;
namespace cipher = umbravue::cipher;
namespace fileops = umbravue::fileops;

namespace {

const QString Decrypted = QStringLiteral("Дешифрованное фото");
const QString Copied = QStringLiteral("Скопированные файлы");
const QString OtherCode = QString(21, ' ') + "ФОТО ЗАШИФРОВАННО ДРУГИМ КОДОМ";

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray png(QColor color)
{
    return photoBytes(30, 20, color, "PNG");
}

// A PNG of noise, which no codec packs small: some 60 KB.
QByteArray noisePng()
{
    QImage image(160, 120, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random() & 0xffffff);
    return umbravue::imaging::testing::encodeWithQt(image, "png");
}

struct SealedNamesFixture : ::testing::Test {
    ProgramCode code{u"код имён фото"};
    QTemporaryDir folder;
    QTemporaryDir target;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    seams::PointerOverride pointer{QPoint(1, 1)};
    MainWindow window;

    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    QString status() const { return window.findChild<QLabel*>("pathLabel")->text(); }

    // A photo of the newest version, named on disk by the hash of its name; gives that name.
    QString sealNamed(const QString& photoName, const QByteArray& bytes,
                      cipher::SealedKeyRing& ring = cipher::programSealedKeyRing())
    {
        return sealNamedIn(folder, photoName, bytes, ring);
    }
    QString sealNamedIn(const QTemporaryDir& in, const QString& photoName, const QByteArray& bytes,
                        cipher::SealedKeyRing& ring)
    {
        const auto keys = ring.writingKeys(cipher::SealedParams{1, 8});
        const QString source = target.filePath("source");
        writeFile(source, bytes);
        const QString onDisk =
            QString::fromStdString(cipher::hiddenFileName(*keys, photoName.toUtf8().toStdString()));
        cipher::sealPhotoFile(*keys, toFsPath(source), toFsPath(in.filePath(onDisk)),
                              photoName.toUtf8().toStdString());
        QFile::remove(source);
        return onDisk;
    }
    // A photo of the first sealed version, which records only its extension.
    void sealVersion1(const QString& name, const QByteArray& bytes)
    {
        const auto keys = cipher::programSealedKeyRing().writingKeys(cipher::SealedParams{1, 8});
        umbravue::base::SafeOutputFile out(toFsPath(photo(name)),
                                           umbravue::base::ExistingTarget::Refuse);
        cipher::writeVersion1SealedBytes(
            *keys, {reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size())},
            ".png", out);
        out.commit();
    }
    void encryptOlder(const QString& name, const QByteArray& bytes)
    {
        const QString source = target.filePath("source");
        writeFile(source, bytes);
        cipher::encryptPhotoFile(cipher::programKeyTables(), toFsPath(source),
                                 toFsPath(photo(name)), ".png");
        QFile::remove(source);
    }
    // Opens the folder at `name`; the names sealed inside its photos are read off the
    // window's thread before the list opens.
    void open(const QString& name)
    {
        script.answerOpen(photo(name));
        window.openPhoto();
        ASSERT_TRUE(finishWindowRuns());
    }
    QStringList listed()
    {
        QStringList names;
        const umbravue::browse::PhotoList& list = window.photoList();
        for (int i = 0; i < list.count(); ++i)
            names << QFileInfo(fromFsPath(list.pathAt(i))).fileName();
        return names;
    }
    void showAt(const QString& onDisk)
    {
        window.photoList().setPosition(int(listed().indexOf(onDisk)));
        window.showCurrentPhoto();
    }
};

// A mixed folder: three photos of the newest version, one of the first sealed version, one of
// the older format, one of the newest version under another code, and a video.
struct MixedFolder {
    QString ten, two, fir, stranger, clip;
};

MixedFolder makeMixedFolder(SealedNamesFixture& f)
{
    MixedFolder m;
    m.ten = f.sealNamed("IMG_10.png", png(Qt::red));
    m.two = f.sealNamed("img_2.png", png(Qt::green));
    m.fir = f.sealNamed("Ёлка.png", png(Qt::blue));
    f.sealVersion1("IMG_3.zelt", png(Qt::yellow));
    f.encryptOlder("IMG_5.zelt", png(Qt::cyan));
    cipher::SealedKeyRing other;
    EXPECT_TRUE(other.setCode(u"другой код"));
    m.stranger = f.sealNamed("aaa.png", png(Qt::gray), other);
    // A video, told by its first bytes: an ISO media file's type box.
    m.clip = f.sealNamed("клип.mp4", QByteArray("\0\0\0\x18"
                                                "ftypisom\0\0\x02\0isommp41",
                                                24) +
                                         QByteArray(1000, '\0'));
    return m;
}

TEST_F(SealedNamesFixture, TheListFollowsThePhotosNamesAndTheStatusLineShowsThem)
{
    const MixedFolder m = makeMixedFolder(*this);
    open(m.ten);

    // As a listing of files so named would order them; the photo of another code, known only
    // by its name on disk, goes where that name goes.
    QStringList order = listed();
    ASSERT_EQ(order.size(), 7);
    order.removeOne(m.stranger);
    order.removeOne(m.clip);
    EXPECT_EQ(order, (QStringList{m.two, "IMG_3.zelt", "IMG_5.zelt", m.ten, m.fir}));
    // The photo opened is current and shown under its own name.
    EXPECT_EQ(fromFsPath(window.photoList().currentPath()), photo(m.ten));
    EXPECT_EQ(status(), photo("IMG_10.png"));
    EXPECT_EQ(window.findChild<QLabel*>("positionLabel")->text(),
              QString::number(listed().indexOf(m.ten)));

    const struct {
        QString onDisk;
        QString status;
    } shown[] = {
        {m.two, photo("img_2.png")},
        {m.fir, photo("Ёлка.png")},
        {"IMG_3.zelt", photo("IMG_3.zelt")},
        {"IMG_5.zelt", photo("IMG_5.zelt") + OlderFormatMark},
        {m.stranger, OtherCode},
        {m.clip, photo("клип.mp4")},
    };
    for (const auto& s : shown) {
        showAt(s.onDisk);
        EXPECT_EQ(status(), s.status) << s.onDisk.toStdString();
    }
    // Forward from the last photo wraps to the first, in the photos' order.
    showAt(m.fir);
    window.goForward();
    EXPECT_EQ(fromFsPath(window.photoList().currentPath()), photo(listed().first()));
}

// Reading the names of a folder's photos, and deriving the key of a salt met first, runs off
// the window's thread; the window keeps its list until the new one is in order, and an
// Open action meanwhile wins over the one before.
TEST_F(SealedNamesFixture, AFolderOpensOnceItsNamesAreReadOffTheThread)
{
    encryptOlder("a.zelt", png(Qt::red));
    open("a.zelt");
    ASSERT_EQ(status(), photo("a.zelt") + OlderFormatMark);

    cipher::SealedKeyRing writer;  // the same code under a salt of its own
    ASSERT_TRUE(writer.setCode(u"код имён фото"));
    QTemporaryDir second;
    QTemporaryDir third;
    const QString b = sealNamedIn(second, "b.png", png(Qt::green), writer);
    sealNamedIn(second, "c.png", png(Qt::blue), writer);
    const QString d = sealNamedIn(third, "d.png", png(Qt::gray), writer);

    script.answerOpen(second.filePath(b));
    window.openPhoto();
    EXPECT_EQ(WindowJob::running(), 1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(window.photoList().count(), 1);  // the old list, still at hand
    EXPECT_EQ(status(), photo("a.zelt") + OlderFormatMark);
    window.goForward();  // a list of one photo: forward stays on it
    EXPECT_EQ(fromFsPath(window.photoList().currentPath()), photo("a.zelt"));

    script.answerOpen(third.filePath(d));
    window.openPhoto();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(listed(), QStringList{d});
    EXPECT_EQ(status(), third.filePath("d.png"));
    EXPECT_TRUE(script.messages().isEmpty());

    // A lock while the names are read: the open is dropped, and no name read comes back.
    fileops::programShownPhotoNames().clear();
    script.answerOpen(second.filePath(b));
    window.openPhoto();
    EXPECT_EQ(WindowJob::running(), 1);
    window.lockProgram();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(listed(), QStringList{d});
    EXPECT_FALSE(fileops::programShownPhotoNames().known(toFsPath(second.filePath(b)).native()));
    EXPECT_EQ(status(), third.filePath(d));
}

TEST_F(SealedNamesFixture, TheLockTakesTheNamesAwayUntilTheCodeIsBack)
{
    const QString ten = sealNamed("IMG_10.png", png(Qt::red));
    sealNamed("пляж Оля.png", png(Qt::green));
    open(ten);
    ASSERT_EQ(status(), photo("IMG_10.png"));

    window.lockProgram();
    // A locked window names the file, as a file manager does, and keeps no name it read.
    EXPECT_EQ(status(), photo(ten));
    for (const QLabel* label : window.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("IMG_10") || label->text().contains("пляж"))
            << label->objectName().toStdString();
    for (const QString& name : listed())
        EXPECT_FALSE(fileops::programShownPhotoNames().known(toFsPath(photo(name)).native()));

    // The list keeps its order; with the code given again the photo shows under its name.
    whenCodeWindowShowsEnter("код имён фото");
    window.showCurrentPhoto();
    ASSERT_TRUE(finishWindowRuns());  // the key is derived again off the window's thread
    EXPECT_EQ(status(), photo("IMG_10.png"));
}

// "Имя - V" over each kind of photo: the name the photo shows, and its real size in KB; the
// older formats as their files are, the size as stored.
TEST_F(SealedNamesFixture, TheSheetsNameAndSizeAreThePhotosOwn)
{
    const QByteArray noise = noisePng();
    const QString big = sealNamed("шум 1.png", noise);
    // The padding and the header would show as another size: the test would prove nothing.
    ASSERT_NE(QFileInfo(photo(big)).size() / 1000, noise.size() / 1000);
    sealVersion1("b v1.zelt", noise);
    encryptOlder("c older.zelt", noise);
    open(big);
    ASSERT_EQ(listed(), (QStringList{"b v1.zelt", "c older.zelt", big}));

    window.openPreview();
    auto* preview = qobject_cast<EncryptedPreview*>(window.preview());
    ASSERT_NE(preview, nullptr);
    waitForSheet(*preview);
    QString folderLine = folder.path();
    if (!folderLine.endsWith('/')) folderLine += '/';
    const struct {
        int cell;
        QString name;
        qint64 size;
    } cases[] = {
        {2, "шум 1.png", noise.size()},
        {0, "b v1.zelt", QFileInfo(photo("b v1.zelt")).size()},
        {1, "c older.zelt" + OlderFormatMark, QFileInfo(photo("c older.zelt")).size()},
    };
    for (const auto& c : cases) {
        pointer.moveTo(cellOnScreen(*preview, c.cell));
        EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
        ASSERT_TRUE(finishWindowRuns());
        ASSERT_FALSE(script.messages().isEmpty());
        EXPECT_EQ(script.messages().last(),
                  QStringList({folderLine, c.name, QString::number(c.size / 1000) + " КБ",
                               QString::number(c.cell)})
                      .join('\n'));
    }

    // A photo whose key the ring no longer holds, nor its name: the key is derived off the
    // window's thread first, and the name and size are told once it is there.
    fileops::programShownPhotoNames().clear();
    cipher::programSealedKeyRing().clear();
    ASSERT_TRUE(cipher::programSealedKeyRing().setCode(u"код имён фото"));
    const qsizetype told = script.messages().size();
    pointer.moveTo(cellOnScreen(*preview, 2));
    EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
    EXPECT_EQ(WindowJob::running(), 1);
    EXPECT_EQ(script.messages().size(), told);
    ASSERT_TRUE(finishWindowRuns());
    ASSERT_EQ(script.messages().size(), told + 1);
    EXPECT_EQ(script.messages().last().section('\n', 1, 2),
              "шум 1.png\n" + QString::number(noise.size() / 1000) + " КБ");
}

// The decrypted copies: of one photo under its own name, its extension as it stands, or
// under the name typed; of all photos each under its own; the preview's copy the same.
TEST_F(SealedNamesFixture, DecryptedCopiesAreNamedAfterThePhotos)
{
    const QByteArray red = png(Qt::red);
    const QString seven = sealNamed("IMG_7.PNG", red);
    const QString eight = sealNamed("пляж Оля.png", png(Qt::green));
    encryptOlder("IMG_9.zelt", png(Qt::blue));
    open(seven);
    const QString out = target.filePath(Decrypted);

    script.answerSave(target.filePath("IMG_7.PNG"));  // the proposal, in another folder
    window.exportPhoto();
    ASSERT_EQ(script.saveRequests().size(), 1u);
    EXPECT_EQ(script.saveRequests()[0].proposedName, "IMG_7.PNG");
    EXPECT_EQ(bytesOf(out + "/IMG_7.PNG"), red);
    script.answerSave(target.filePath("отпуск"));  // typed: the photo's extension is added
    window.exportPhoto();
    EXPECT_EQ(bytesOf(out + "/отпуск.PNG"), red);

    QTemporaryDir all;
    script.answerSave(all.filePath("x"));
    window.exportAllPhotos();
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(namesIn(all.filePath(Decrypted)),
              (QStringList{"IMG_7.PNG", "IMG_9.png", "пляж Оля.png"}));
    EXPECT_EQ(bytesOf(all.filePath(Decrypted + "/IMG_7.PNG")), red);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('|').toStdString();

    // The preview's copy proposes the photo's own name beside its file; accepted, the copy
    // goes into the sub-folder of copied files.
    window.openPreview();
    auto* preview = qobject_cast<EncryptedPreview*>(window.preview());
    ASSERT_NE(preview, nullptr);
    waitForSheet(*preview);
    pointer.moveTo(cellOnScreen(*preview, int(listed().indexOf(eight))));
    script.answerSave(photo("пляж Оля.png"));
    EXPECT_TRUE(preview->handleKey(Qt::Key_C, Qt::NoModifier));
    EXPECT_EQ(script.saveRequests().back().proposedName, photo("пляж Оля.png"));
    EXPECT_EQ(namesIn(folder.filePath(Copied)), QStringList{"пляж Оля.png"});
    EXPECT_EQ(bytesOf(folder.filePath(Copied + "/пляж Оля.png")), png(Qt::green));
}

// Where the program names the file itself, it names the file on disk.
TEST_F(SealedNamesFixture, TheDeleteConfirmationNamesTheFileOnDisk)
{
    const QString seven = sealNamed("IMG_7.png", png(Qt::red));
    open(seven);
    ASSERT_EQ(status(), photo("IMG_7.png"));
    QString asked;
    whenModalShows([&asked](QWidget* modal) {
        auto* form = qobject_cast<DeleteConfirmation*>(modal);
        ASSERT_NE(form, nullptr);
        asked = form->findChild<QLabel*>("fileNameLabel")->text();
        QTest::mouseClick(form->findChild<PanelButton*>("yesButton"), Qt::LeftButton);
    });
    window.findChild<QAction*>("deleteAction")->trigger();
    EXPECT_EQ(asked, '"' + seven + '"');
    EXPECT_FALSE(QFile::exists(photo(seven)));
}

}  // namespace
