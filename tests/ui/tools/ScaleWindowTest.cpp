/*
 * Covers the two modes of the scale window. In size mode a width and a height are typed and the
 * current photo is written at that size; ticking the all-files box switches to factor mode, where
 * both sides of every photo are divided by one factor. The size given to open() is what the window
 * takes as the photo's own, apart from the list, so proportions and the preview work without any
 * photo added. A window must be opened before its fields are used.
 */
#include "ui/tools/ScaleWindow.h"

#include "ToolTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace umbravue::ui;
using namespace tool_test;

namespace {

struct ScaleWindowTest : ToolFixture {
    ScaleWindow* window = nullptr;
    // Tests call this themselves because each needs its own photo size. A second call replaces the
    // window, while the list and the recorded prompts carry on; on the first call the pointer is
    // null and the delete does nothing.
    void open(QSize photoSize)
    {
        delete window;
        window = new ScaleWindow(nullptr, list, photoSize);
        window->show();
    }
    void TearDown() override { delete window; }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    // Sends real key presses, which make the other field follow the proportion. Tests that need
    // two independent numbers use setText instead, which leaves the other field alone.
    void type(const char* name, const QString& keys)
    {
        QLineEdit* edit = field(name);
        edit->setFocus();
        QTest::keyClicks(edit, keys);
    }
    void factorMode() { window->findChild<QCheckBox*>("allFilesCheckBox")->setChecked(true); }
    QString label(const char* name) { return window->findChild<QLabel*>(name)->text(); }
};

TEST_F(ScaleWindowTest, FieldsKeepTheProportionAndTakeOnlyDigits)
{
    open({3000, 2000});
    EXPECT_EQ(window->windowTitle(), "Масштабирование Фото");
    EXPECT_EQ(label("photoSizeLabel"), "3000 / 2000");
    // The height follows from the photo's proportion: 1500 * 2000 / 3000 = 1000.
    type("widthEdit", "1500");
    EXPECT_EQ(field("heightEdit")->text(), "1000");
    QTest::keyClick(field("widthEdit"), Qt::Key_Backspace);  // 150
    EXPECT_EQ(field("heightEdit")->text(), "100");
    type("widthEdit", "x-,.");
    // A 5 sent with the keypad modifier is ignored like the characters before it, so the text
    // stays at 150.
    QTest::keyClick(field("widthEdit"), Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(field("widthEdit")->text(), "150");
    EXPECT_TRUE(field("widthEdit")->isReadOnly());  // between keys

    open({300, 200});
    type("heightEdit", "3");
    EXPECT_EQ(field("widthEdit")->text(), "4");  // 4.5 rounds to the even 4
    // Emptying one field empties the other too, instead of leaving a zero or the old number.
    QTest::keyClick(field("heightEdit"), Qt::Key_Backspace);
    EXPECT_EQ(field("widthEdit")->text(), "");
    EXPECT_EQ(field("widthEdit")->maxLength(), 7);
}

TEST_F(ScaleWindowTest, SizeModeLimits)
{
    addPhoto("a.png", {300, 200});
    open({300, 200});
    // The limits are inclusive: widths of 10 and 99999 reach the save dialog, while 9 and 100000
    // are refused with a message. A side of 9 is refused in either field, and an empty field is
    // reported as not being a whole number.
    const struct {
        const char* width;
        const char* height;
        const char* message;  // nothing: the run goes on to the dialog
    } cases[] = {
        {"9", "500", "Мал масштаб"}, {"10", "10", nullptr},
        {"99999", "500", nullptr},   {"100000", "500", "Большой масштаб"},
        {"500", "9", "Мал масштаб"}, {"", "500", "«» — не целое число."},
    };
    for (const auto& c : cases) {
        field("widthEdit")->setText(c.width);
        field("heightEdit")->setText(c.height);
        // The script keeps its records across all cases, so each case compares with the counts
        // taken just before its run.
        const auto asked = script.saveRequests().size();
        const auto said = script.messages().size();
        // Only a size within the limits opens the dialog and uses an answer; cancelling it keeps
        // the case from writing a file.
        if (!c.message) script.cancelSave();
        runTool(*window);
        if (c.message) {
            ASSERT_EQ(script.messages().size(), said + 1) << c.width;
            EXPECT_EQ(script.messages().back(), c.message);
            EXPECT_EQ(script.saveRequests().size(), asked) << c.width;
        } else {
            EXPECT_EQ(script.saveRequests().size(), asked + 1) << c.width;
        }
    }
    EXPECT_TRUE(script.problems().isEmpty());
}

TEST_F(ScaleWindowTest, SizeModeWritesTheOwnOrChosenFormat)
{
    addPhoto("a.jpeg", {300, 200});
    addPhoto("i.ico", {32, 32});
    open({300, 200});
    field("widthEdit")->setText("150");
    field("heightEdit")->setText("100");
    // No target format is chosen, so the photo's own applies and the typed name gains .jpg.
    script.answerSave(path("small"));
    runTool(*window);
    Decoded out = decode(path("small.jpg"));
    EXPECT_EQ(out.format, "jpeg");
    EXPECT_EQ(out.image.size(), QSize(150, 100));
    EXPECT_TRUE(doneShown(*window));

    window->findChild<QRadioButton*>("toPngChoice")->setChecked(true);
    field("widthEdit")->setText("600");
    // In proportion the height would be 400; 401 shows that the two numbers are used as they
    // stand.
    field("heightEdit")->setText("401");
    script.answerSave(path("large"));
    runTool(*window);
    out = decode(path("large.png"));
    EXPECT_EQ(out.format, "png");
    EXPECT_EQ(out.image.size(), QSize(600, 401));

    // An icon in its own format has no encoder.
    window->findChild<QRadioButton*>("toPngChoice")->setAutoExclusive(false);
    // Qt does not let the checked button of an exclusive set be unchecked, so exclusiveness had to
    // be switched off first. Without a target the photo's own format applies again.
    window->findChild<QRadioButton*>("toPngChoice")->setChecked(false);
    list.setPosition(1);
    script.answerSave(path("icon"));
    runTool(*window);
    EXPECT_FALSE(QFile::exists(path("icon.ico")));
    EXPECT_EQ(
        script.messages(),
        QStringList({"Этот файл не масштабируется\ni.ico — Нет кодировщика для этого формата"}));
}

TEST_F(ScaleWindowTest, ResultPreviewOfTheFactor)
{
    open({1001, 1000});
    factorMode();
    EXPECT_TRUE(window->findChild<QWidget*>("factorPanel")->isVisible());
    EXPECT_FALSE(window->findChild<QWidget*>("sizePanel")->isVisible());
    EXPECT_FALSE(window->findChild<QWidget*>("targetChoices")->isVisible());
    // The two fields form one decimal factor that divides each side. With "2" and "5" it is 2.5,
    // and 1001 / 2.5 = 400.4 is shown as 400; an empty whole part counts as 0, so "5" alone means
    // 0.5 and doubles the photo. A factor of 200 leaves sides of about 5, which is too small, and
    // 0.0001 gives 10010000, which is too large.
    const struct {
        const char* whole;
        const char* fraction;
        const char* shown;    // in the result label
        const char* message;  // or said
    } cases[] = {
        {"2", "5", "400 / 400", nullptr},       {"", "5", "2002 / 2000", nullptr},
        {"0", "", nullptr, "Число равно нулю"}, {"", "", nullptr, "Число равно нулю"},
        {"200", "", nullptr, "Мал масштаб"},    {"0", "0001", nullptr, "Большой масштаб"},
    };
    for (const auto& c : cases) {
        field("factorWholeEdit")->setText(c.whole);
        field("factorFractionEdit")->setText(c.fraction);
        // Cleared so that a size left by an earlier case cannot pass for this one's result.
        window->findChild<QLabel*>("resultSizeLabel")->clear();
        const auto said = script.messages().size();
        click(*window, "resultButton");
        if (c.shown) {
            EXPECT_EQ(label("resultSizeLabel"), c.shown) << c.whole << "," << c.fraction;
        }
        if (c.message) {
            // value() returns an empty string when no message was added, so a missing message
            // fails the comparison instead of reading past the end.
            EXPECT_EQ(script.messages().value(said), c.message) << c.whole;
        }
    }

    // Exactly 100000 passes the preview but not the run.
    open({50000, 1000});
    factorMode();
    field("factorWholeEdit")->setText("0");
    field("factorFractionEdit")->setText("5");
    click(*window, "resultButton");
    // 50000 / 0.5 = 100000, one more than the largest side a run accepts.
    EXPECT_EQ(label("resultSizeLabel"), "100000 / 2000");
    runTool(*window);
    EXPECT_EQ(script.messages().back(), "Большой масштаб");
}

TEST_F(ScaleWindowTest, FactorRunKeepsNamesAndFormats)
{
    addPhoto("a.jpg", {200, 100});
    addPhoto("b.tiff", {100, 60});
    // Left out without a word: it is neither in the folder nor among the messages below.
    addPhoto("c.jpa", {100, 60});
    addPhoto("d.ico", {32, 32});
    addPhoto("e.jxl", {40, 20});  // read, but no encoder for its own format
    addPhoto("f.webp", {40, 20});
    addPhoto("small.png", {30, 30});  // 15 x 15: still written
    addPhoto("mini.png", {18, 18});   // 9 x 9: passed over
    open({200, 100});
    factorMode();
    field("factorWholeEdit")->setText("2");
    script.answerSave(path("scaled"));
    runTool(*window);
    EXPECT_EQ(script.saveRequests().back().proposedName, "Масштабированное фото1");
    EXPECT_EQ(entries("scaled"), QStringList({"a.jpg", "b.tiff", "f.webp", "small.png"}));
    EXPECT_EQ(decode(path("scaled/f.webp")).format, "webp");
    Decoded b = decode(path("scaled/b.tiff"));
    EXPECT_EQ(b.format, "tiff");
    EXPECT_EQ(b.image.size(), QSize(50, 30));
    EXPECT_EQ(decode(path("scaled/a.jpg")).image.size(), QSize(100, 50));
    // The run fills in the result label as well, without a press of the preview button: 200 x 100
    // divided by 2.
    EXPECT_EQ(label("resultSizeLabel"), "100 / 50");
    EXPECT_TRUE(doneShown(*window));
    // The icon and the JPEG XL have no encoder; the photo too small once reduced is told, not
    // left unsaid.
    EXPECT_EQ(script.messages(), QStringList({"Не записано файлов: 3\n"
                                              "d.ico — Нет кодировщика для этого формата\n"
                                              "e.jxl — Нет кодировщика для этого формата\n"
                                              "mini.png — пропущено: размер вне пределов"}));

    // Ctrl at the start: nothing written, the folder removed again.
    seams::CtrlHeldOverride ctrl([] { return true; });
    script.answerSave(path("none"));
    runTool(*window);
    EXPECT_FALSE(QFileInfo::exists(path("none")));
    // Here a run stopped before its first photo ends with a message, where the compress window
    // says nothing.
    EXPECT_EQ(script.messages().back(), "Эти файлы не масштабируются");
}

TEST_F(ScaleWindowTest, AnUnreadPhotoHasNoSizeToScaleFrom)
{
    addPhoto("a.png");
    // A size of 0 x 0 stands for a photo that could not be read. There is no proportion to follow,
    // so typing a width leaves the height empty.
    open({0, 0});
    type("widthEdit", "100");
    EXPECT_EQ(field("heightEdit")->text(), "");
    runTool(*window);
    factorMode();
    field("factorWholeEdit")->setText("2");
    click(*window, "resultButton");
    const QString why = "Размер фото неизвестен: фото не удалось прочитать.";
    // The first message comes from the run in size mode, the second from the preview in factor
    // mode.
    EXPECT_EQ(script.messages(), QStringList({why, why}));
    EXPECT_TRUE(script.saveRequests().empty());
}

}  // namespace
