#include "../../CpuAffinityLimit.h"
#include "ImagingTestSupport.h"
#include "ui/support/PlainViewerFixture.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include "base/UsableCores.h"
#include "imaging/ThumbnailPrefetch.h"
#include "ui/desktop/DisplayPlatform.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/PlainPreview.h"
#include "ui/services/Keyboard.h"
#include "ui/services/Pointer.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace umbravue::ui;
using namespace viewer_test;
using namespace preview_test;

namespace {

const QColor Palette[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220),
                          QColor(230, 220, 30), QColor(200, 40, 200)};

void writePng(const QString& path, QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The arrow keys' moves from a place on the screen, at the limits and away from them.
struct PointerMove {
    int key;
    QPoint from;
    QPoint to;
};
std::vector<PointerMove> pointerMoves(const PreviewWindow& preview)
{
    const int limitX = preview.cursorLimitX();
    const int limitY = preview.cursorLimitY();
    return {
        {Qt::Key_Up, {100, 100}, {100, 95}},
        {Qt::Key_Up, {100, 61}, {100, 56}},
        {Qt::Key_Up, {100, 60}, {100, 60}},
        {Qt::Key_Down, {100, 100}, {100, 105}},
        {Qt::Key_Down, {100, limitY}, {100, limitY}},
        {Qt::Key_Right, {100, 100}, {105, 100}},
        {Qt::Key_Right, {limitX, 100}, {limitX, 100}},
        {Qt::Key_Left, {100, 100}, {95, 100}},
        {Qt::Key_Left, {30, 100}, {30, 100}},
    };
}

// A mouse message to the sheet at a place on the screen.
void sendMouse(PreviewWindow& preview, QEvent::Type type, QPoint global,
               Qt::MouseButton button = Qt::NoButton)
{
    SheetView* view = preview.sheetView();
    QMouseEvent event(type, QPointF(view->mapFromGlobal(global)), QPointF(global), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

struct PlainPreviewFixture : PlainViewerFixture {
    seams::PointerOverride pointer{QPoint(1, 1)};

    // Photos p000.png ... in the palette's colours, one after another.
    void writePhotos(int count, QSize size = QSize(12, 12))
    {
        for (int i = 0; i < count; ++i)
            writePng(photo(QString("p%1.png").arg(i, 3, 10, QChar('0'))), size, Palette[i % 5]);
    }
    // Opens the preview and builds its sheet.
    PlainPreview* openPreview()
    {
        viewer->openPreview();
        auto* preview = qobject_cast<PlainPreview*>(viewer->preview());
        if (preview) {
            preview->buildThumbnailSheet();
            waitForSheet(*preview);
        }
        return preview;
    }
    QString countLabel(const PreviewWindow* preview) const
    {
        return preview->findChild<QLabel*>("countLabel")->text();
    }
};

TEST_F(PlainPreviewFixture, WindowHasItsCaptionBarAndMenu)
{
    writePhotos(2);
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), "Предосмотр");
    EXPECT_EQ(preview->parentWidget(), viewer);
    EXPECT_TRUE(preview->isModal());
    EXPECT_FALSE(preview->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(preview->size(), QGuiApplication::primaryScreen()->availableGeometry().size());
    EXPECT_EQ(preview->findChild<QLabel*>("legendLabel")->text(),
              "Просмотр - Пробел, Курсор - Стрелка, Полоса прокрутки - Z, X, Выход - Enter, "
              "Копировать - C, Имя - V, Остановить загрузку - Ctrl, Загрузка вперёд - B, "
              "Загрузка назад - N ");
    auto* countBox = preview->findChild<QWidget*>("countBox");
    EXPECT_EQ(countBox->size(), QSize(70, 25));
    EXPECT_EQ(countBox->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(preview->findChild<QWidget*>("legendBar")->palette().color(QPalette::Window),
              QColor(20, 166, 173));
    EXPECT_EQ(preview->findChild<QWidget*>("sheetView")->cursor().shape(), Qt::PointingHandCursor);

    const QStringList captions{"Копировать - C",      "Имя - V",
                               "Просмотр - Пробел",   "Выход - Enter",
                               "Загрузка вперёд - B", "Загрузка назад - N",
                               "Поворот вправо - G",  "Поворот влево - F"};
    const QList<QAction*> items = preview->findChild<QMenu*>("contextMenu")->actions();
    ASSERT_EQ(items.size(), captions.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]);
        EXPECT_TRUE(items[i]->isEnabled());
    }
    EXPECT_EQ(preview->cursorLimitX(), QGuiApplication::primaryScreen()->size().width() - 40);
    EXPECT_EQ(preview->cursorLimitY(), QGuiApplication::primaryScreen()->size().height() - 40);

    // The preview goes with the plain viewer.
    QPointer<PlainPreview> watched = preview;
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(PlainPreviewFixture, TheWholeLegendShowsOnAScreen1024Wide)
{
    writePhotos(1);
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    auto* legend = preview->findChild<QLabel*>("legendLabel");
    for (int width : {1024, 1280, 1920}) {
        preview->resize(width, 768);
        QCoreApplication::processEvents();
        ASSERT_EQ(preview->width(), width);
        EXPECT_LE(QFontMetrics(legend->font()).horizontalAdvance(legend->text()), legend->width())
            << width;
    }
    // Where there is room the legend keeps the window's letters.
    EXPECT_EQ(legend->font().pointSizeF(), preview->font().pointSizeF());
}

TEST_F(PlainPreviewFixture, TheSheetShowsEachPhotoInItsFrameAndEmptyFramesForTheUnreadable)
{
    writePhotos(4);
    writePng(photo("p004.png"), QSize(600, 400), Palette[4]);
    writeFile(photo("p005.png"), "no picture here");
    writePng(photo("p006.png"), QSize(12, 12), Palette[0]);
    open("p000.png");
    ASSERT_TRUE(QFile::remove(photo("p006.png")));  // gone after the list was made

    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->sheet().built);
    ASSERT_GE(preview->sheet().columns, 2);
    for (int n = 0; n < 5; ++n) EXPECT_TRUE(near(cellMiddle(*preview, n), Palette[n])) << n;
    for (int n : {5, 6}) EXPECT_EQ(cellMiddle(*preview, n), SheetBackground) << n;
    EXPECT_EQ(countLabel(preview), "7-0");
    EXPECT_EQ(preview->sheet().lastPageCount, 7);

    // The frame, the gap beside it and the margin above the sheet.
    const QPoint corner = cellCorner(*preview, 0);
    EXPECT_TRUE(near(sheetPixel(*preview, corner + QPoint(1, 105)), SheetFrameColor));
    EXPECT_EQ(sheetPixel(*preview, corner + QPoint(215, 105)), SheetBackground);
    EXPECT_EQ(sheetPixel(*preview, QPoint(105, 5)), SheetBackground);
    // 600 x 400 fits as 206 x 137, 36 below the frame's top.
    const QPoint wide = cellCorner(*preview, 4);
    EXPECT_TRUE(near(sheetPixel(*preview, wide + QPoint(105, 37)), Palette[4]));
    EXPECT_TRUE(near(sheetPixel(*preview, wide + QPoint(105, 36 + 136)), Palette[4]));
    EXPECT_EQ(sheetPixel(*preview, wide + QPoint(105, 34)), SheetBackground);
    EXPECT_EQ(sheetPixel(*preview, wide + QPoint(105, 36 + 138)), SheetBackground);
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PlainPreviewFixture, BAndNPageThroughALongListAndWaitForARunningBuild)
{
    writePhotos(100, QSize(4, 4));
    open("p000.png");
    // B pressed while the first build runs is taken and ignored.
    int cells = 0;
    PlainPreview* preview = nullptr;
    seams::CtrlHeldOverride ctrl([&] {
        if (++cells == 3 && preview) {
            EXPECT_TRUE(preview->handleKey(Qt::Key_B, Qt::NoModifier));
        }
        return false;
    });
    viewer->openPreview();
    preview = qobject_cast<PlainPreview*>(viewer->preview());
    ASSERT_NE(preview, nullptr);
    preview->buildThumbnailSheet();
    waitForSheet(*preview);

    const int portion = preview->sheet().portionCells;
    ASSERT_EQ(portion, 84 / preview->sheet().columns * preview->sheet().columns);
    struct Step {
        int key;
        int firstDrawn;  // list position of the first cell
        int drawn;       // cells of the build, or 0 when the key builds nothing
        QString label;
    };
    const QString first = QString("100-%1").arg(100 - portion);
    EXPECT_EQ(countLabel(preview), first);
    EXPECT_EQ(preview->sheet().lastPageCount, portion);
    const Step steps[] = {
        {Qt::Key_B, portion, 100 - portion, "100-0"},
        {Qt::Key_B, 0, portion, first},  // past the end: from the start again
        {Qt::Key_B, portion, 100 - portion, "100-0"},
        {Qt::Key_N, 0, portion, first},
        {Qt::Key_N, 0, 0, first},  // nothing before the first portion
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label.toStdString() + " after key " + std::to_string(step.key));
        const int loads = preview->thumbnailLoads();
        EXPECT_TRUE(preview->handleKey(step.key, Qt::NoModifier));
        waitForSheet(*preview);
        EXPECT_EQ(preview->thumbnailLoads() - loads, step.drawn);
        EXPECT_EQ(countLabel(preview), step.label);
        EXPECT_TRUE(near(cellMiddle(*preview, 0), Palette[step.firstDrawn % 5]));
    }
}

TEST_F(PlainPreviewFixture, ShortListsDoNotPage)
{
    writePhotos(10, QSize(4, 4));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(countLabel(preview), "10-0");
    const int loads = preview->thumbnailLoads();
    EXPECT_EQ(loads, 10);
    for (int key : {Qt::Key_B, Qt::Key_N}) EXPECT_TRUE(preview->handleKey(key, Qt::NoModifier));
    EXPECT_EQ(preview->thumbnailLoads(), loads);
}

TEST_F(PlainPreviewFixture, ListsOfOneAndOfTenThousandPhotos)
{
    writePhotos(1);
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(countLabel(preview), "1-0");
    EXPECT_TRUE(near(cellMiddle(*preview, 0), Palette[0]));
    EXPECT_EQ(cellMiddle(*preview, 1), SheetBackground);

    // Ten thousand files that are no pictures: one portion of empty frames, paged on.
    for (int i = 1; i < 10000; ++i) {
        QFile empty(photo(QString("q%1.png").arg(i, 5, 10, QChar('0'))));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    open("p000.png");
    preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const int portion = preview->sheet().portionCells;
    EXPECT_EQ(countLabel(preview), QString("10000-%1").arg(10000 - portion));
    EXPECT_EQ(preview->thumbnailLoads(), portion);
    EXPECT_EQ(preview->sheetView()->height(),
              umbravue::browse::sheetHeight(84 / preview->sheet().columns + 1));
    EXPECT_TRUE(preview->handleKey(Qt::Key_B, Qt::NoModifier));
    waitForSheet(*preview);
    EXPECT_EQ(countLabel(preview), QString("10000-%1").arg(10000 - 2 * portion));
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PlainPreviewFixture, CtrlStopsTheBuildAndTheSheetIsKeptUntilAnotherFolderOpens)
{
    writePhotos(50, QSize(4, 4));
    open("p000.png");
    int cells = 0;
    PlainPreview* preview = nullptr;
    {
        seams::CtrlHeldOverride ctrl([&] { return ++cells > 30; });
        preview = openPreview();
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->sheet().lastPageCount, 30);
    EXPECT_TRUE(preview->sheet().built);
    EXPECT_EQ(countLabel(preview), "50-0");
    EXPECT_TRUE(near(cellMiddle(*preview, 29), Palette[29 % 5]));
    EXPECT_EQ(cellMiddle(*preview, 30), SheetBackground);
    for (int key : {Qt::Key_B, Qt::Key_N}) EXPECT_TRUE(preview->handleKey(key, Qt::NoModifier));
    EXPECT_EQ(preview->thumbnailLoads(), 30);

    // Enter only hides a built sheet; the next opening shows it as it was, scroll included.
    preview->handleKey(Qt::Key_X, Qt::NoModifier);
    const int scrolled =
        preview->findChild<QScrollArea*>("scrollArea")->verticalScrollBar()->value();
    EXPECT_TRUE(preview->handleKey(Qt::Key_Return, Qt::NoModifier));
    EXPECT_FALSE(preview->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    viewer->openPreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(viewer->preview(), preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->thumbnailLoads(), 30);
    EXPECT_EQ(preview->findChild<QScrollArea*>("scrollArea")->verticalScrollBar()->value(),
              scrolled);

    // Opening a folder discards the sheet; the next preview builds one for the new list.
    preview->close();
    QPointer<PlainPreview> old = preview;
    open("p001.png");
    EXPECT_EQ(viewer->preview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    PlainPreview* fresh = openPreview();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->sheet().lastPageCount, 50);
}

TEST_F(PlainPreviewFixture, AnUnbuiltSheetGoesWithItsWindow)
{
    writePhotos(20, QSize(4, 4));
    open("p000.png");
    PlainPreview* preview = nullptr;
    // Enter while the fifth cell is due: the build stops before the sixth and the window goes.
    int cells = 0;
    seams::CtrlHeldOverride ctrl([&] {
        if (++cells == 5) preview->handleKey(Qt::Key_Return, Qt::NoModifier);
        return false;
    });
    viewer->openPreview();
    preview = qobject_cast<PlainPreview*>(viewer->preview());
    ASSERT_NE(preview, nullptr);
    QPointer<PlainPreview> watched = preview;
    preview->buildThumbnailSheet();
    waitForSheet(*preview);
    EXPECT_EQ(preview->thumbnailLoads(), 5);
    EXPECT_EQ(viewer->preview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// The close comes from the event loop between two cells, as the user's does: the build stops
// before its next cell (Ctrl is not read again), the window goes once it has stopped, and a new
// preview builds the whole list.
TEST_F(PlainPreviewFixture, ClosingDuringTheBuildStopsItAndTheWindowGoes)
{
    // Two workers at most, whatever the machine, so that the steps queued ahead of the close
    // are few beside the sixty cells of the list.
    const umbravue::cpu_test::CpuAffinityLimit limited(2);
    writePhotos(60, QSize(4, 4));
    open("p000.png");
    QPointer<PlainPreview> closing;
    int reads = 0, readsWhileClosed = 0;
    seams::CtrlHeldOverride ctrl([&] {
        if (closing) {
            if (++reads == 3)
                QMetaObject::invokeMethod(closing.data(), &QWidget::close, Qt::QueuedConnection);
            if (!closing->isVisible()) ++readsWhileClosed;
        }
        return false;
    });
    viewer->openPreview();
    closing = qobject_cast<PlainPreview*>(viewer->preview());
    ASSERT_NE(closing, nullptr);
    closing->buildThumbnailSheet();
    EXPECT_TRUE(closing->building());  // cell by cell from the event loop
    waitForSheet(*closing);
    EXPECT_EQ(readsWhileClosed, 0);
    // Queued ahead of the close at the third read: the steps that followed the two cells
    // drawn, and one announcement per load finished, the loads reaching at most
    // LoadsAheadPerWorker per worker beyond the second cell. Each of them begins one cell.
    const int workers = limited.cpus();
    EXPECT_LE(reads, 5 + umbravue::imaging::ThumbnailPrefetch::LoadsAheadPerWorker * workers);
    EXPECT_EQ(viewer->preview(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());

    PlainPreview* fresh = openPreview();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->sheet().lastPageCount, 60);
    EXPECT_TRUE(near(cellMiddle(*fresh, 59), Palette[59 % 5]));
}

// A preview whose first photo loads only after the three after it have loaded.
class FirstLoadsLastPreview : public PlainPreview {
public:
    using PlainPreview::PlainPreview;
    std::shared_ptr<std::atomic<int>> laterLoads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> firstWaited = std::make_shared<std::atomic<bool>>(false);

protected:
    ThumbnailLoad thumbnailLoad() const override
    {
        return [later = laterLoads, waited = firstWaited,
                load = PlainPreview::thumbnailLoad()](const std::string& path) {
            if (!path.ends_with("p000.png")) {
                ++*later;
                return load(path);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (*later < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *waited = *later >= 3;
            return load(path);
        };
    }
};

// Each time a cell is due (Ctrl read), the cell before it is drawn and it is still blank.
TEST_F(PlainPreviewFixture, CellsAreDrawnInListOrderThoughLaterThumbnailsLoadFirst)
{
    if (umbravue::base::usableCores() < 2) GTEST_SKIP() << "one worker loads in order";
    writePhotos(12, QSize(4, 4));
    open("p000.png");
    auto* preview = new FirstLoadsLastPreview(*viewer);
    std::vector<int> outOfOrder;
    int due = 0;
    seams::CtrlHeldOverride ctrl([&] {
        if (due > 0 && !near(cellMiddle(*preview, due - 1), Palette[(due - 1) % 5]))
            outOfOrder.push_back(due - 1);
        if (due < 12 && cellMiddle(*preview, due) != SheetBackground) outOfOrder.push_back(due);
        ++due;
        return false;
    });
    preview->show();
    preview->buildThumbnailSheet();
    waitForSheet(*preview);
    EXPECT_TRUE(*preview->firstWaited);
    EXPECT_EQ(due, 13);  // the twelve cells and the end
    EXPECT_EQ(outOfOrder, std::vector<int>{});
    for (int n = 0; n < 12; ++n) EXPECT_TRUE(near(cellMiddle(*preview, n), Palette[n % 5])) << n;
    delete preview;
}

TEST_F(PlainPreviewFixture, SpaceAndDoubleClickShowThePhotoUnderThePointerInTheViewer)
{
    writePhotos(8);
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    auto* label = viewer->findChild<QLabel*>("pathLabel");

    // Over the margin nothing happens and the preview stays.
    pointer.moveTo(onScreen(*preview, QPoint(10, 100)));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(viewer->photoList().position(), 0);

    // The gap right of a cell belongs to that cell.
    pointer.moveTo(onScreen(*preview, cellCorner(*preview, 4) + QPoint(215, 100)));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(viewer->photoList().position(), 4);
    EXPECT_EQ(label->text(), photo("p004.png"));
    EXPECT_TRUE(viewer->holdsPhoto());

    viewer->openPreview();
    QCoreApplication::processEvents();
    pointer.moveTo(cellOnScreen(*preview, 6));
    QTest::mouseDClick(preview->sheetView(), Qt::LeftButton, {},
                       preview->sheetView()->mapFromGlobal(pointer.position()));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(label->text(), photo("p006.png"));
}

// Choosing a cell closes the preview whatever the viewer then makes of the photo: one that
// cannot be decoded shows its error over the viewer, not over a preview left open.
TEST_F(PlainPreviewFixture, SpaceOverAPhotoThatDoesNotDecodeClosesThePreviewToo)
{
    writePhotos(2);
    writeFile(photo("p002.png"), "no picture here");
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    pointer.moveTo(cellOnScreen(*preview, 2));
    QPointer<PlainPreview> watched(preview);
    std::vector<bool> previewShownUnderMessage;
    script.onMessage = [&](const QString&) {
        previewShownUnderMessage.push_back(watched && watched->isVisible());
    };
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_EQ(previewShownUnderMessage, std::vector<bool>{false});
    EXPECT_FALSE(watched && watched->isVisible());
    EXPECT_EQ(viewer->photoList().position(), 2);
}

TEST_F(PlainPreviewFixture, KeyboardMap)
{
    writePhotos(30, QSize(4, 4));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const std::vector<PointerMove> moves = pointerMoves(*preview);
    for (const PointerMove& c : moves) {
        SCOPED_TRACE(c.key);
        pointer.moveTo(c.from);
        EXPECT_TRUE(preview->handleKey(c.key, Qt::NoModifier));
        EXPECT_EQ(pointer.position(), c.to);
    }
    // The pointer itself aims: no highlight of its own.
    EXPECT_EQ(preview->sheetView()->highlight(), std::nullopt);

    auto* bar = preview->findChild<QScrollArea*>("scrollArea")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(50);
    struct Scroll {
        int key;
        int delta;
    };
    for (const Scroll s : {Scroll{Qt::Key_X, 10}, Scroll{Qt::Key_Z, -10}}) {
        const int before = bar->value();
        EXPECT_TRUE(preview->handleKey(s.key, Qt::NoModifier));
        EXPECT_EQ(bar->value(), before + s.delta);
    }
    // The scroll keys give the sheet's scroll box the focus (the window's focus widget even
    // where the test platform never makes the window active).
    EXPECT_EQ(preview->focusWidget(), preview->findChild<QScrollArea*>("scrollArea"));
    // The wheel: 8 pixels per message whatever the size of the turn, up when turned away.
    for (const Scroll s : {Scroll{480, -8}, Scroll{-120, 8}}) {
        const int before = bar->value();
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, s.key),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview->findChild<QScrollArea*>("scrollArea")->viewport(),
                                    &wheel);
        EXPECT_EQ(bar->value(), before + s.delta);
    }
    EXPECT_FALSE(preview->handleKey(Qt::Key_A, Qt::NoModifier));
    EXPECT_FALSE(preview->handleKey(Qt::Key_M, Qt::NoModifier));
}

TEST_F(PlainPreviewFixture, CopyAndNameOfThePhotoUnderThePointer)
{
    writePhotos(8);
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);

    // Nothing under the pointer: C and V do nothing and say nothing.
    pointer.moveTo(onScreen(*preview, QPoint(5, 5)));
    for (int key : {Qt::Key_C, Qt::Key_V}) EXPECT_TRUE(preview->handleKey(key, Qt::NoModifier));
    EXPECT_TRUE(script.saveRequests().empty());
    EXPECT_TRUE(script.messages().isEmpty());

    pointer.moveTo(cellOnScreen(*preview, 3 + preview->sheet().columns * 0));
    script.answerSave(photo("p003.png"));
    EXPECT_TRUE(preview->handleKey(Qt::Key_C, Qt::NoModifier));
    ASSERT_EQ(script.saveRequests().size(), 1u);
    EXPECT_EQ(script.saveRequests()[0].proposedName, photo("p003.png"));
    const QString copied = photo("Скопированные файлы/p003.png");
    EXPECT_EQ(QImageReader(copied).size(), QSize(12, 12));

    // The same answer again finds the copy there; another name is taken as it is.
    script.answerSave(photo("p003.png"));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    script.answerSave(photo("elsewhere"));
    preview->handleKey(Qt::Key_C, Qt::NoModifier);
    EXPECT_TRUE(QFile::exists(photo("elsewhere.png")));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages()[0], "Файл с таким именем уже существует.\n\rСМЕНИТЕ ПАПКУ или ИМЯ "
                                    "ФАЙЛА.");

    const qint64 size = QFileInfo(photo("p003.png")).size();
    EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
    ASSERT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.messages()[1], QStringList({folder.path() + "/", "p003.png",
                                                 QString::number(size / 1000) + " КБ", "3"})
                                        .join('\n'));
    EXPECT_EQ(viewer->photoList().position(), 3);

    // The menu picks the photo when it opens; one gone since then is reported on copy.
    auto* menu = preview->findChild<QMenu*>("contextMenu");
    pointer.moveTo(cellOnScreen(*preview, 5));
    emit menu->aboutToShow();
    ASSERT_TRUE(preview->sheet().cellHit);
    ASSERT_TRUE(QFile::remove(photo("p005.png")));
    preview->findChild<QAction*>("copyAction")->trigger();
    EXPECT_EQ(script.messages().last(), "Нет файла.");
    EXPECT_TRUE(script.allAnswersUsed());
}

TEST_F(PlainPreviewFixture, GAndFTurnThePhotoUnderThePointerAndRedrawOnlyItsCell)
{
    writePhotos(3, QSize(60, 30));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const QPoint corner = cellCorner(*preview, 1);
    // Wide: the band above the thumbnail shows the background.
    EXPECT_EQ(sheetPixel(*preview, corner + QPoint(105, 20)), SheetBackground);
    const int loads = preview->thumbnailLoads();

    pointer.moveTo(onScreen(*preview, QPoint(5, 100)));  // the margin: nothing
    EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
    EXPECT_EQ(QImageReader(photo("p001.png")).size(), QSize(60, 30));

    pointer.moveTo(cellOnScreen(*preview, 1));
    EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_EQ(QImageReader(photo("p001.png")).size(), QSize(30, 60));
    EXPECT_EQ(preview->thumbnailLoads(), loads + 1);
    // Now high: the band shows the photo, and the sides the background.
    EXPECT_TRUE(near(sheetPixel(*preview, corner + QPoint(105, 20)), Palette[1]));
    EXPECT_EQ(sheetPixel(*preview, corner + QPoint(20, 105)), SheetBackground);
    EXPECT_EQ(QImageReader(photo("p000.png")).size(), QSize(60, 30));

    preview->findChild<QAction*>("rotateLeftAction")->trigger();  // the photo picked last
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_EQ(QImageReader(photo("p001.png")).size(), QSize(60, 30));
    EXPECT_EQ(sheetPixel(*preview, corner + QPoint(105, 20)), SheetBackground);
    EXPECT_TRUE(script.messages().isEmpty());
}

// Today's formats are not turned and the user is told, the content deciding: a PNG named
// .webp is refused, a lossless WebP is turned in its cell without a word.
TEST_F(PlainPreviewFixture, TodaysFormatsAreNotTurnedAndTheUserIsToldButALosslessWebpIs)
{
    writePhotos(3, QSize(60, 30));
    ASSERT_TRUE(QFile::rename(photo("p001.png"), photo("p001.webp")));
    writeFile(photo("p002.webp"), umbravue::imaging::testing::encodeWithCwebp(
                                      QImage(photo("p002.png")), {"-lossless"}));
    ASSERT_TRUE(QFile::remove(photo("p002.png")));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    const struct {
        const char* name;
        QSize after;
    } cells[] = {{"p001.webp", QSize(60, 30)}, {"p002.webp", QSize(30, 60)}};
    for (int cell = 1; cell <= 2; ++cell) {
        SCOPED_TRACE(cells[cell - 1].name);
        pointer.moveTo(cellOnScreen(*preview, cell));
        EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
        ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
        EXPECT_EQ(QImageReader(photo(cells[cell - 1].name)).size(), cells[cell - 1].after);
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.messages()[0],
                  QStringLiteral("Фото этого формата не поворачивается без потери качества."));
    }
}

// A turn runs off the window's thread: turns asked for meanwhile follow it, none is lost, and
// one under way when the preview closes still ends whole.
TEST_F(PlainPreviewFixture, TurnsAskedForDuringATurnFollowItAndOutliveAClose)
{
    writePhotos(3, QSize(60, 30));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    pointer.moveTo(cellOnScreen(*preview, 1));
    EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
    EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_EQ(QImageReader(photo("p001.png")).size(), QSize(60, 30));  // turned twice

    EXPECT_TRUE(preview->handleKey(Qt::Key_G, Qt::NoModifier));
    preview->close();
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_EQ(QImageReader(photo("p001.png")).size(), QSize(30, 60));
    EXPECT_TRUE(script.messages().isEmpty());
}

}  // namespace

// Where the display platform forbids moving the pointer (Wayland), the arrow keys move the
// sheet's own highlighted cell, and the keys and the menu act on that cell.
TEST_F(PlainPreviewFixture, WithoutPointerMovesTheArrowKeysMoveTheSheetsHighlight)
{
    const seams::DisplayPlatformOverride wayland({false, false});
    writePhotos(30, QSize(4, 4));
    open("p000.png");
    PlainPreview* preview = openPreview();
    ASSERT_NE(preview, nullptr);
    SheetView* view = preview->sheetView();
    const auto originOf = [&](int position) {
        return std::optional(umbravue::browse::cellOriginOf(preview->sheet(), position));
    };

    // It starts at the first cell's place on the screen and stays there as the box scrolls,
    // outlined over the sheet and not drawn into its bitmap.
    auto* bar = preview->findChild<QScrollArea*>("scrollArea")->verticalScrollBar();
    ASSERT_GT(bar->value(), 220);  // the box followed the rows as they were drawn
    EXPECT_NE(view->highlight(), originOf(0));
    bar->setValue(0);
    ASSERT_EQ(view->highlight(), originOf(0));
    const QPoint edge = cellCorner(*preview, 0) + QPoint(1, 105);
    EXPECT_TRUE(near(view->grab().toImage().pixelColor(edge), SheetHighlightColor));
    EXPECT_FALSE(near(sheetPixel(*preview, edge), SheetHighlightColor));

    // The pointer's steps and limits; the pointer itself stays where it is.
    for (const PointerMove& c : pointerMoves(*preview)) {
        SCOPED_TRACE(c.key);
        sendMouse(*preview, QEvent::MouseMove, c.from);
        EXPECT_TRUE(preview->handleKey(c.key, Qt::NoModifier));
        EXPECT_EQ(preview->aimPosition(), c.to);
    }
    EXPECT_EQ(pointer.position(), QPoint(1, 1));

    // From the middle of a cell, 23 steps right reach the next one's hit square, 44 down the
    // row below; the outline follows.
    sendMouse(*preview, QEvent::MouseMove, cellOnScreen(*preview, 0));
    for (int i = 0; i < 23; ++i) preview->handleKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(view->highlight(), originOf(1));
    for (int i = 0; i < 44; ++i) preview->handleKey(Qt::Key_Down, Qt::NoModifier);
    const int below = 1 + preview->sheet().columns;
    EXPECT_EQ(view->highlight(), originOf(below));
    EXPECT_TRUE(near(view->grab().toImage().pixelColor(cellCorner(*preview, below) + edge -
                                                       cellCorner(*preview, 0)),
                     SheetHighlightColor));
    EXPECT_FALSE(near(view->grab().toImage().pixelColor(edge), SheetHighlightColor));

    // V names the highlighted photo, Space shows it in the viewer.
    EXPECT_TRUE(preview->handleKey(Qt::Key_V, Qt::NoModifier));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].endsWith("\n" + QString::number(below)));
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(viewer->photoList().position(), below);

    // The mouse aims as well: the menu opened over a cell acts on that cell.
    viewer->openPreview();
    QCoreApplication::processEvents();
    sendMouse(*preview, QEvent::MouseButtonPress, cellOnScreen(*preview, 4), Qt::RightButton);
    EXPECT_EQ(view->highlight(), originOf(4));
    emit preview->findChild<QMenu*>("contextMenu")->aboutToShow();
    EXPECT_TRUE(preview->sheet().cellHit);
    EXPECT_EQ(viewer->photoList().position(), 4);

    // Below the last cell nothing is outlined and Space does nothing.
    sendMouse(*preview, QEvent::MouseMove,
              onScreen(*preview, cellCorner(*preview, 29) + QPoint(105, 105 + 220)));
    EXPECT_EQ(view->highlight(), std::nullopt);
    EXPECT_TRUE(preview->handleKey(Qt::Key_Space, Qt::NoModifier));
    EXPECT_TRUE(preview->isVisible());
}
