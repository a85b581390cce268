// The photos on their way to the screen, read off the window's thread: a stale read is never
// shown, a step onto a photo decoded ahead shows it without a read, the pictures ahead keep
// to their budget and go with the lock and a folder change; and in both viewers, with reads
// on worker threads, a quick run of steps, a damaged photo and the slideshow show what they
// showed when every read ran on the window's thread.
#include "ui/support/ViewerTestSupport.h"

#include "VideoSamples.h"

#include "fileops/ScreenPhotoLoader.h"
#include "imaging/VideoPicture.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/widgets/PhotoView.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <set>

using namespace umbravue::ui;
using umbravue::fileops::PhotosAheadPlan;
using umbravue::fileops::ScreenPhoto;
using umbravue::fileops::ScreenPhotoLoader;

namespace {

constexpr int WaitMs = 60000;

// The reads of these tests run on worker threads, as in the program.
struct ReadsOffTheWindowThread {
    ReadsOffTheWindowThread() { ScreenPhotoLoader::readOnCallingThread(false); }
    ~ReadsOffTheWindowThread()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return ScreenPhotoLoader::busy() == 0; }, WaitMs));
        ScreenPhotoLoader::readOnCallingThread(true);
    }
    ReadsOffTheWindowThread(const ReadsOffTheWindowThread&) = delete;
    ReadsOffTheWindowThread& operator=(const ReadsOffTheWindowThread&) = delete;
};

bool settled()
{
    return QTest::qWaitFor([] { return ScreenPhotoLoader::busy() == 0; }, WaitMs);
}

// Reads that wait until the test lets their path through, and give a picture of the box.
class GatedReads {
public:
    ScreenPhotoLoader::Read read()
    {
        return [this](const std::string& path, QSize box, const std::atomic_bool&) {
            {
                std::unique_lock lock(mutex_);
                opened_.wait(lock, [&] { return allOpen_ || open_.count(path) > 0; });
            }
            ScreenPhoto photo;
            photo.path = path;
            photo.decoded.image = QImage(box, QImage::Format_RGB32);
            photo.decoded.image.fill(Qt::darkCyan);
            photo.decoded.fullSize = box * 4;
            return photo;
        };
    }
    void let(const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        open_.insert(path);
        opened_.notify_all();
    }
    void letAll()
    {
        const std::lock_guard lock(mutex_);
        allOpen_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    std::set<std::string> open_;
    bool allOpen_ = false;
};

struct LoaderTest : ::testing::Test {
    ReadsOffTheWindowThread offThread;
    QObject window;
    GatedReads gate;
    std::vector<std::string> shown;
    std::unique_ptr<ScreenPhotoLoader> loader = std::make_unique<ScreenPhotoLoader>(
        &window, gate.read(), [](const std::function<void()>& landing) { landing(); });

    void TearDown() override
    {
        gate.letAll();
        loader.reset();
    }
    ScreenPhotoLoader::Landed recordShown()
    {
        return [this](ScreenPhoto photo) { shown.push_back(photo.path); };
    }
    void planAhead(std::vector<std::string> paths, QSize drawn)
    {
        loader->planAhead({std::move(paths), QSize(40, 30), [drawn](QSize) { return drawn; }});
    }
};

TEST_F(LoaderTest, AQuickRunOfRequestsShowsOnlyTheLastOne)
{
    loader->show("a", QSize(40, 30), recordShown());
    loader->show("b", QSize(40, 30), recordShown());
    loader->show("c", QSize(40, 30), recordShown());
    // The last one first, then the stale ones end.
    gate.let("c");
    gate.let("a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, WaitMs));
    gate.let("b");
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, std::vector<std::string>{"c"});
}

TEST_F(LoaderTest, AStepOntoAPictureDecodedAheadShowsItWithoutARead)
{
    gate.letAll();
    planAhead({"next", "behind"}, QSize(40, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->picturesAhead() == 2; }, WaitMs));
    const int reads = loader->reads();

    QImage picture;
    loader->show("next", QSize(400, 300), [&](ScreenPhoto photo) {
        shown.push_back(photo.path);
        picture = photo.decoded.image;
    });
    // Before show() returns, with no event handled in between.
    EXPECT_EQ(shown, std::vector<std::string>{"next"});
    EXPECT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(loader->reads(), reads);
    EXPECT_EQ(loader->picturesAhead(), 1);
}

TEST_F(LoaderTest, ThePicturesAheadKeepToTheirBudget)
{
    gate.letAll();
    struct Case {
        QSize drawn;
        int pictures;
    };
    // The budget is three pictures of the whole 40 x 30 area: three of that size, or all six
    // of a third of it.
    for (const Case& test : {Case{QSize(40, 30), 3}, Case{QSize(40, 10), 6}}) {
        SCOPED_TRACE(test.drawn.height());
        loader->dropAll();
        planAhead({"1", "2", "3", "4", "5", "6"}, test.drawn);
        ASSERT_TRUE(settled());
        QCoreApplication::processEvents();
        EXPECT_EQ(loader->picturesAhead(), test.pictures);
        EXPECT_EQ(loader->budgetBytes(), 3 * 40 * 30 * 4);
        EXPECT_LE(loader->bytesAhead(), loader->budgetBytes());
    }
}

TEST_F(LoaderTest, DroppedOrChangedPicturesAheadAreReadAgain)
{
    QTemporaryDir folder;
    const std::string changed = folder.filePath("changed.jpg").toStdString();
    viewer_test::writeFile(QString::fromStdString(changed), "first");
    gate.letAll();
    planAhead({"dropped", changed}, QSize(40, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->picturesAhead() == 2; }, WaitMs));

    viewer_test::writeFile(QString::fromStdString(changed), "written again");
    loader->show(changed, QSize(40, 30), recordShown());
    EXPECT_TRUE(shown.empty());  // on its way, read again
    loader->dropAll();
    EXPECT_EQ(loader->picturesAhead(), 0);
    const int reads = loader->reads();
    loader->show("dropped", QSize(40, 30), recordShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, WaitMs));
    EXPECT_EQ(shown, std::vector<std::string>{"dropped"});
    EXPECT_EQ(loader->reads(), reads + 1);
}

// The windows, with every read off their thread.
enum class Kind { MainOlder, MainSealed, Plain };

struct ViewerCase {
    Kind kind;
    const char* name;
};

class BothViewersTest : public ::testing::TestWithParam<ViewerCase> {
protected:
    ReadsOffTheWindowThread offThread;
    viewer_test::ProgramCode code{u"проверочный код"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow main;
    ViewerWindow* viewer = &main;

    void SetUp() override
    {
        if (GetParam().kind == Kind::Plain) {
            main.openPlainViewer();
            viewer = main.plainViewer();
        }
        viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    }
    QString extension() const { return GetParam().kind == Kind::Plain ? ".jpg" : ".zelt"; }
    QString photo(int index) const
    {
        return folder.filePath(QString("%1%2").arg(index).arg(extension()));
    }
    // Photos of different shapes, so each has its own picture.
    void makePhotos(int count, int firstWidth = 300, int height = 200)
    {
        for (int i = 0; i < count; ++i) {
            const int width = firstWidth + 40 * i;
            switch (GetParam().kind) {
            case Kind::MainOlder:
                viewer_test::writeEncrypted(photo(i), width, height,
                                            umbravue::cipher::programKeyTables());
                break;
            case Kind::MainSealed:
                viewer_test::writeSealed(photo(i), width, height);
                break;
            case Kind::Plain:
                viewer_test::writeJpeg(photo(i), width, height);
                break;
            }
        }
    }
    // The status in full (the label may show it shortened).
    QString status() const { return viewer->findChild<QLabel*>("pathLabel")->toolTip(); }
    // A sealed photo shows the name sealed inside it.
    bool showing(int index) const
    {
        if (GetParam().kind == Kind::MainSealed)
            return status().startsWith(folder.filePath(QString("%1.jpg").arg(index)));
        return status().startsWith(photo(index));
    }
    const ScreenPhotoLoader& loader() const { return viewer->photoLoader(); }
    void openAndSettle(int index)
    {
        script.answerOpen(photo(index));
        viewer->openPhoto();
        ASSERT_TRUE(QTest::qWaitFor([&] { return showing(index); }, WaitMs))
            << status().toStdString() << script.messages().join('\n').toStdString();
        ASSERT_TRUE(settled());
        QCoreApplication::processEvents();
    }
};

TEST_P(BothViewersTest, AStepOntoANeighbourDecodedAheadShowsItAtOnce)
{
    makePhotos(5);
    openAndSettle(0);
    // The next two and the one behind.
    EXPECT_EQ(loader().picturesAhead(), 3);
    EXPECT_LE(loader().bytesAhead(), loader().budgetBytes());
    const int reads = loader().reads();
    // On screen before the key handler returns, with no event handled in between: no read.
    viewer->handleKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_TRUE(showing(1)) << status().toStdString();
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    // Read since: only the new neighbours, 0 behind and 3 after the next, none for 1.
    EXPECT_EQ(loader().reads(), reads + 2);
    viewer->handleKey(Qt::Key_Left, Qt::NoModifier);
    EXPECT_TRUE(showing(0)) << status().toStdString();
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
}

// Decoded ahead for the area the picture is drawn in: a new size of the area decodes them
// again for it, and a picture from ahead that a larger area would blow up is read again.
TEST_P(BothViewersTest, AResizeDecodesAheadForTheNewSize)
{
    // Larger than the screen's decode bound, so pictures are shrunk.
    makePhotos(4, 1800, 1200);
    openAndSettle(0);
    ASSERT_EQ(loader().picturesAhead(), 3);
    viewer->resize(600, 450);
    EXPECT_EQ(loader().picturesAhead(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader().picturesAhead() == 3; }, WaitMs));
    ASSERT_TRUE(settled());

    auto* view = viewer->findChild<PhotoView*>("photoView");
    viewer->handleKey(Qt::Key_Right, Qt::NoModifier);
    ASSERT_TRUE(showing(1));
    // Drawn at the size it was decoded to ahead: no scaling left for the window.
    EXPECT_EQ(view->picture().size(), view->size());
    const int drawnAhead = view->picture().width();
    EXPECT_LE(drawnAhead, 646);  // the main window's least width

    viewer->resize(758, 515);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->picture().width() > drawnAhead; }, WaitMs))
        << view->picture().width();
    EXPECT_TRUE(showing(1));
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
}

TEST_P(BothViewersTest, AQuickRunOfRightPressesEndsOnThePhotoAskedFor)
{
    makePhotos(8);
    openAndSettle(0);
    for (int press = 0; press < 6; ++press) viewer->handleKey(Qt::Key_Right, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing(6); }, WaitMs)) << status().toStdString();
    // Nothing earlier comes after it.
    ASSERT_TRUE(settled());
    QTest::qWait(20);
    EXPECT_TRUE(showing(6)) << status().toStdString();
    EXPECT_EQ(viewer->findChild<QLabel*>("positionLabel")->text(), "6");
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
}

TEST_P(BothViewersTest, TheSlideshowStillAdvancesInOrder)
{
    makePhotos(4);
    openAndSettle(0);
    for (const int expected : {1, 2, 3, 0, 1}) {
        viewer->advanceSlideshow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return showing(expected); }, WaitMs))
            << expected << " " << status().toStdString();
    }
}

TEST_P(BothViewersTest, AFolderChangeDropsThePicturesAhead)
{
    makePhotos(4);
    openAndSettle(0);
    ASSERT_GT(loader().picturesAhead(), 0);
    // The same folder opened again is a new list: nothing read for the old one stays.
    script.answerOpen(photo(2));
    viewer->openPhoto();
    EXPECT_EQ(loader().picturesAhead(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing(2); }, WaitMs)) << status().toStdString();
}

TEST_P(BothViewersTest, ADamagedPhotoDecodedAheadStillShowsItsMessage)
{
    makePhotos(1);
    // Bytes that are no photo, encrypted or not, next to the good one.
    const QString bad = folder.filePath("1 bad" + extension());
    const QString garbage = folder.filePath("garbage.txt");
    viewer_test::writeFile(garbage, "not a photo at all");
    if (GetParam().kind == Kind::Plain)
        viewer_test::writeFile(bad, "not a photo at all");
    else
        umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                           umbravue::toFsPath(garbage), umbravue::toFsPath(bad),
                                           ".jpg");
    openAndSettle(0);
    // Decoded ahead: its message comes with the step.
    viewer->handleKey(Qt::Key_Right, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.messages().isEmpty(); }, WaitMs));
    EXPECT_TRUE(script.messages()[0].startsWith("Фото не удалось показать: " + bad))
        << script.messages()[0].toStdString();
    EXPECT_EQ(status(), bad);

    // Opened, it is read after the command has returned: its message comes all the same.
    script.answerOpen(bad);
    viewer->openPhoto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.messages().size() == 2; }, WaitMs));
    EXPECT_TRUE(script.messages()[1].startsWith("Фото не удалось показать: " + bad))
        << script.messages()[1].toStdString();
    EXPECT_EQ(status(), bad);

    if (GetParam().kind == Kind::Plain) return;
    // A header no writer makes has its status.
    const QString cut = folder.filePath("2 cut.zelt");
    viewer_test::writeFile(cut, "short");
    script.answerOpen(cut);
    viewer->openPhoto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == DamagedStatus; }, WaitMs))
        << status().toStdString();
    EXPECT_EQ(script.messages().size(), 2);
}

// A video among the photos plays when the user steps onto it, decoded ahead or not, and no
// photo's read comes over it; nothing of a plain one is read ahead.
TEST_P(BothViewersTest, AVideoAmongThePhotosPlays)
{
    makePhotos(2);
    const QString clip = folder.filePath("2 clip.mp4");
    UMBRAVUE_MAKE_VIDEO(umbravue::testing::VideoSample::H264Mp4, umbravue::toFsPath(clip));
    QString video = clip;
    if (GetParam().kind != Kind::Plain) {
        video = folder.filePath("2 clip.zelt");
        umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                           umbravue::toFsPath(clip), umbravue::toFsPath(video),
                                           ".mp4");
        QFile::remove(clip);
    }
    openAndSettle(0);
    auto* view = viewer->findChild<PhotoView*>("photoView");
    for (int step = 0; step < 2; ++step) {
        viewer->handleKey(Qt::Key_Right, Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return showing(step + 1) || status().startsWith(video); },
                                    WaitMs));
        ASSERT_TRUE(settled());
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(status().startsWith(video)) << status().toStdString();
    // Its placeholder, or a frame once the player has one.
    EXPECT_FALSE(view->picture().isNull());
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Viewers, BothViewersTest,
                         ::testing::Values(ViewerCase{Kind::MainOlder, "MainOlder"},
                                           ViewerCase{Kind::MainSealed, "MainSealed"},
                                           ViewerCase{Kind::Plain, "Plain"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock drops the pictures ahead of the main window with the code.
TEST(PhotosOnTheirWay, TheLockDropsThePicturesAhead)
{
    ReadsOffTheWindowThread offThread;
    viewer_test::ProgramCode code{u"проверочный код"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* name : {"a.zelt", "b.zelt", "c.zelt"})
        viewer_test::writeEncrypted(folder.filePath(name), 300, 200,
                                    umbravue::cipher::programKeyTables());
    script.answerOpen(folder.filePath("a.zelt"));
    window.openPhoto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.photoShown(); }, WaitMs));
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.photoLoader().picturesAhead(), 2);

    window.lockProgram();
    EXPECT_EQ(window.photoLoader().picturesAhead(), 0);
    ASSERT_TRUE(settled());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.photoLoader().picturesAhead(), 0);
    EXPECT_EQ(window.photoLoader().bytesAhead(), 0);
}

}  // namespace
