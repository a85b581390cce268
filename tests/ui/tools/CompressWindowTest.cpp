#include "ui/tools/CompressWindow.h"

#include "FileSizeLimit.h"
#include "ImagingTestSupport.h"
#include "ToolTestSupport.h"
#include "fileops/FileMessages.h"

#include <QCheckBox>
#include <QSlider>

using namespace umbravue::ui;
using namespace tool_test;

namespace {

struct CompressWindowTest : ToolFixture {
    CompressWindow* window = nullptr;
    void SetUp() override
    {
        window = new CompressWindow(nullptr, list);
        window->show();
    }
    // The window has no parent, so this is its only owner; a window that deleted itself on closing
    // would be deleted twice.
    void TearDown() override { delete window; }
    void allFiles(bool on) { window->findChild<QCheckBox*>("allFilesCheckBox")->setChecked(on); }
    void setQuality(int value) { window->findChild<QSlider*>("qualitySlider")->setValue(value); }
};

TEST_F(CompressWindowTest, QualityControlsAndTheirNumber)
{
    EXPECT_EQ(window->windowTitle(), "Сжать фото");
    auto* slider = window->findChild<QSlider*>("qualitySlider");
    auto* number = window->findChild<QLabel*>("qualityValueLabel");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 70);
    EXPECT_EQ(number->text(), "70");
    EXPECT_EQ(window->findChild<QLabel*>("qualityTitleLabel")->text(), "Выберите величину сжатия");
    // One press of the arrow key moves the slider by two, from 70 to 72, and the number label has
    // to follow.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 72);
    EXPECT_EQ(number->text(), "72");
    EXPECT_EQ(window->findChild<QCheckBox*>("allFilesCheckBox")->text(), "Сжать все файлы");
    EXPECT_FALSE(window->findChild<QWidget*>("progressPanel")->isVisible());
    EXPECT_FALSE(doneShown(*window));
}

TEST_F(CompressWindowTest, OnePhotoToANamedJpegAtTheQuality)
{
    addPhoto("beach.png", {200, 150});
    for (const auto& [typed, quality] :
         std::vector<std::pair<QString, int>>{{"q0", 0}, {"q100.png", 100}}) {
        setQuality(quality);
        script.answerSave(path(typed));
        runTool(*window);
        EXPECT_TRUE(doneShown(*window)) << quality;
    }
    EXPECT_EQ(script.saveRequests()[0].proposedName, "beach.png");
    // The first save starts in the photo's folder, the next where the last one was.
    EXPECT_EQ(script.saveRequests()[0].folder, dir.path());
    EXPECT_FALSE(script.saveRequests()[0].newFolder);
    const Decoded low = decode(path("q0.jpg")), high = decode(path("q100.jpg"));
    EXPECT_EQ(low.format, "jpeg");
    EXPECT_EQ(high.image.size(), QSize(200, 150));
    EXPECT_LT(QFileInfo(path("q0.jpg")).size(), QFileInfo(path("q100.jpg")).size());
    EXPECT_TRUE(script.messages().isEmpty());

    QTest::mouseClick(window->findChild<QLabel*>("doneLabel"), Qt::LeftButton);
    EXPECT_FALSE(doneShown(*window));
}

TEST_F(CompressWindowTest, OnePhotoRefusalsAndFailures)
{
    addPhoto("a.jpg");
    add("broken.png", "no photo");
    // Its own folder under its own name: refused, the photo untouched.
    const qint64 before = QFileInfo(path("a.jpg")).size();
    script.answerSave(path("a.jpg"));
    runTool(*window);
    EXPECT_EQ(QFileInfo(path("a.jpg")).size(), before);

    // A cancelled dialog adds no message, which is why the four runs here leave only three.
    script.cancelSave();
    runTool(*window);

    // Positions count from 0, so this is broken.png, the second photo added.
    list.setPosition(1);
    script.answerSave(path("broken"));
    runTool(*window);
    EXPECT_FALSE(QFile::exists(path("broken.jpg")));
    EXPECT_FALSE(doneShown(*window));

    list.setPosition(2);  // past the end: no photo there
    runTool(*window);

    ASSERT_EQ(script.messages().size(), 3);
    EXPECT_EQ(script.messages()[0], QString::fromUtf8(umbravue::fileops::TargetExistsMessage));
    EXPECT_TRUE(script.messages()[1].startsWith("Не записано файлов: 1\nbroken.png — "));
    EXPECT_EQ(script.messages()[2], "Нет файла.");
    // No answer was queued for the run past the end, so a dialog opened there would have left a
    // note here.
    EXPECT_TRUE(script.problems().isEmpty());
}

TEST_F(CompressWindowTest, AllPhotosIntoANewFolderFirstOfSameNamesWins)
{
    addPhoto("a.png", {64, 48}, Qt::red);
    addPhoto("a.bmp", {64, 48}, Qt::blue);
    addPhoto("sub/b.png");
    addPhoto("b.jpg");  // same name as sub/b.png, another folder
    add("broken.png", "no photo");
    allFiles(true);
    script.answerSave(path("Фото.2020"));
    runTool(*window);

    EXPECT_EQ(script.saveRequests()[0].proposedName, "Сжатое фото1");
    EXPECT_EQ(script.saveRequests()[0].folder, dir.path());
    EXPECT_TRUE(script.saveRequests()[0].newFolder);
    EXPECT_EQ(entries("Фото"), QStringList({"a.jpg", "b.jpg"}));
    const QImage a = decode(path("Фото/a.jpg")).image;
    EXPECT_GT(qRed(a.pixel(2, 2)), 200);  // from a.png, the first
    EXPECT_TRUE(doneShown(*window));
    // The failure with its reason, then the photos passed over for their taken names.
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith("Не записано файлов: 3\nbroken.png — "));
    EXPECT_TRUE(script.messages()[0].endsWith(
        "\na.bmp — пропущено: имя занято\nb.jpg — пропущено: имя занято"));
    EXPECT_FALSE(window->findChild<QWidget*>("progressPanel")->isVisible());
    EXPECT_EQ(window->findChild<QProgressBar*>("progressBar")->value(), 0);

    // The same folder again: refused.
    script.answerSave(path("Фото"));
    runTool(*window);
    EXPECT_EQ(script.messages().last(), "Папка с этим именем уже существует");
}

TEST_F(CompressWindowTest, CtrlAtTheStartWritesNothingAndRemovesTheFolder)
{
    addPhoto("a.png");
    allFiles(true);
    seams::CtrlHeldOverride ctrl([] { return true; });
    script.answerSave(path("out"));
    runTool(*window);
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    EXPECT_FALSE(doneShown(*window));
    EXPECT_TRUE(script.messages().isEmpty());
}

// A disk that takes no photo (the kernel's EFBIG): the run's folder goes again, and the window
// says why in Russian.
TEST_F(CompressWindowTest, ARunThatCannotWriteItsFirstPhotoLeavesNoFolder)
{
    addPhoto("a.png");
    allFiles(true);
    script.answerSave(path("out"));
    {
        const umbravue::testing::TinyFileSizeLimit full;
        runTool(*window);
    }
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    ASSERT_EQ(script.messages().size(), 1);
    const QString prefix = QStringLiteral("Не записано файлов: 1\na.png — ");
    ASSERT_TRUE(script.messages()[0].startsWith(prefix)) << script.messages()[0].toStdString();
    // "path: reason": the reason is the system's, in Russian.
    const QString reason = script.messages()[0].section(QStringLiteral(": "), -1);
    EXPECT_TRUE(umbravue::imaging::testing::readsInRussian(reason)) << reason.toStdString();
}

// A run stopped with Ctrl says so, and how many photos it wrote, beside "ГОТОВО"; one that
// also passed a photo over tells that one too.
TEST_F(CompressWindowTest, CtrlDuringARunSaysItStoppedAndHowManyWereWritten)
{
    addPhoto("a.png");
    addPhoto("a.bmp");  // its name taken by a.png
    for (int i = 0; i < 6; ++i) addPhoto(QString("p%1.png").arg(i));
    allFiles(true);
    int checks = 0;
    seams::CtrlHeldOverride ctrl([&] { return ++checks > 4; });  // after four photos
    script.answerSave(path("out"));
    runTool(*window);
    EXPECT_EQ(entries("out"), QStringList({"a.jpg", "p0.jpg", "p1.jpg"}));
    EXPECT_TRUE(doneShown(*window));
    EXPECT_EQ(script.messages(),
              QStringList({"Остановлено клавишей Ctrl. Записано файлов: 3\n"
                           "Не записано файлов: 1\na.bmp — пропущено: имя занято"}));
}

TEST_F(CompressWindowTest, CloseDuringARunStopsItAndRunIsIgnored)
{
    for (int i = 0; i < 8; ++i) addPhoto(QString("p%1.png").arg(i));
    allFiles(true);
    int checks = 0;
    // While the run works the user presses "Выполнить" again, then "Закрыть".
    seams::CtrlHeldOverride ctrl([&] {
        // The check for Ctrl serves as a way into the running job: the clicks arrive while photos
        // are being written. The counter passes 2 once, so they are sent a single time, and the
        // false returned below means that Ctrl itself never stops the run.
        if (++checks == 2) {
            click(*window, "runButton");
            click(*window, "closeButton");
        }
        return false;
    });
    // The window is examined after it has closed and is deleted in TearDown, so closing must not
    // delete it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    script.answerSave(path("out"));
    runTool(*window);
    EXPECT_EQ(script.saveRequests().size(), 1U);  // the second press asked nothing
    EXPECT_EQ(entries("out").size(), 2);          // the photos started before the close
    EXPECT_FALSE(window->isVisible());            // closed once the run had ended
}

}  // namespace
