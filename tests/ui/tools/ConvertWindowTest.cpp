/*
 * Covers the three modes of the convert window: convert re-encodes photos into a target format,
 * while copy and move pick files by extension and leave their bytes as they are. Targets and
 * format groups are two separate sets of radio buttons, and the mode decides which set counts. A
 * test therefore clicks a mode label first, then makes its choice, queues a save answer and runs
 * the tool. Results are read back from the disk and from the recorded messages.
 */
#include "ui/tools/ConvertWindow.h"

#include "ToolTestSupport.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

using namespace umbravue::ui;
using namespace tool_test;

namespace {

struct ConvertWindowTest : ToolFixture {
    ConvertWindow* window = nullptr;
    void SetUp() override
    {
        window = new ConvertWindow(nullptr, list);
        window->show();
    }
    void TearDown() override { delete window; }
    void check(const char* name) { window->findChild<QRadioButton*>(name)->setChecked(true); }
    void tick(const char* name, bool on = true)
    {
        window->findChild<QCheckBox*>(name)->setChecked(on);
    }
    // The modes are chosen on plain labels, so they need a real mouse click where the buttons and
    // boxes can simply be set.
    void clickLabel(const char* name)
    {
        QTest::mouseClick(window->findChild<QLabel*>(name), Qt::LeftButton);
    }
    // A file that cannot be opened gives empty bytes too, so a check against "" proves something
    // only when the file is known to exist.
    QByteArray bytesOf(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ConvertWindowTest, ModeLabelsShowTheirChoices)
{
    EXPECT_EQ(window->windowTitle(), "Преобразовать фото  ");
    auto* targets = window->findChild<QWidget*>("targetChoices");
    auto* groups = window->findChild<QWidget*>("groupChoices");
    EXPECT_FALSE(targets->isVisible());
    EXPECT_TRUE(window->findChild<QRadioButton*>("jpegGroupChoice")->isChecked());
    // No target is chosen at the start, whereas the format group starts on JPEG; copy and move can
    // thus run without a further choice.
    EXPECT_FALSE(window->findChild<QRadioButton*>("toPngChoice")->isChecked());

    // Nothing happens without a mode, nor in convert mode without a target.
    runTool(*window);
    clickLabel("convertModeLabel");
    EXPECT_EQ(window->mode(), ConvertWindow::Mode::Convert);
    EXPECT_TRUE(targets->isVisible());
    EXPECT_FALSE(groups->isVisible());
    EXPECT_TRUE(window->findChild<QLabel*>("convertModeLabel")->styleSheet().contains("red"));
    runTool(*window);
    EXPECT_TRUE(script.saveRequests().empty());
    EXPECT_TRUE(script.messages().isEmpty());

    clickLabel("moveModeLabel");
    EXPECT_EQ(window->mode(), ConvertWindow::Mode::Move);
    EXPECT_TRUE(groups->isVisible());
    // The group buttons cover every convert target, the second row's WebP too.
    const QList<QRadioButton*> choices = targets->findChildren<QRadioButton*>(
        QRegularExpression("^to.*Choice$"), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(choices.size(), 6);
    // The choices' positions are relative to the target panel and the group panel's to its own
    // parent, so comparing them directly relies on both having the same origin.
    for (const QRadioButton* choice : choices)
        EXPECT_TRUE(groups->geometry().contains(choice->geometry()))
            << choice->objectName().toStdString();
    // Red marks the mode in use; the label of the mode just left has to turn back from red to
    // navy.
    EXPECT_TRUE(window->findChild<QLabel*>("moveModeLabel")->styleSheet().contains("red"));
    EXPECT_TRUE(window->findChild<QLabel*>("convertModeLabel")->styleSheet().contains("navy"));
}

TEST_F(ConvertWindowTest, OnePhotoIntoEachFormat)
{
    addPhoto("a.jpeg", {40, 30});
    clickLabel("convertModeLabel");
    // The typed name and the name expected on disk: a typed .jpeg gives way to the target's
    // extension, as in six.jpeg to six.webp, but a typed .png stays and three.png becomes
    // three.png.gif. TIFF files get the short .tif.
    const struct {
        const char* choice;
        const char* typed;
        const char* written;
        const char* format;
    } cases[] = {
        {"toBmpChoice", "one", "one.bmp", "bmp"},
        {"toJpegChoice", "two.jpeg", "two.jpg", "jpeg"},
        {"toGifChoice", "three.png", "three.png.gif", "gif"},
        {"toTiffChoice", "four", "four.tif", "tiff"},
        {"toPngChoice", "five", "five.png", "png"},
        {"toWebpChoice", "six.jpeg", "six.webp", "webp"},
    };
    for (const auto& c : cases) {
        check(c.choice);
        script.answerSave(path(c.typed));
        runTool(*window);
        const Decoded decoded = decode(path(c.written));
        EXPECT_EQ(decoded.format, c.format) << c.written;
        EXPECT_EQ(decoded.image.size(), QSize(40, 30)) << c.written;
        EXPECT_TRUE(doneShown(*window));
    }
    EXPECT_TRUE(script.messages().isEmpty());
    // The targets and the format groups are chosen apart.
    EXPECT_TRUE(window->findChild<QRadioButton*>("jpegGroupChoice")->isChecked());
}

TEST_F(ConvertWindowTest, ConversionFailuresHaveTheirMessages)
{
    // The target is PNG as well, so this shows that the photo is decoded and not passed through on
    // the strength of its extension.
    add("broken.png", "no photo");
    clickLabel("convertModeLabel");
    check("toPngChoice");
    script.answerSave(path("out"));
    runTool(*window);
    EXPECT_FALSE(QFile::exists(path("out.png")));

    tick("allFilesCheckBox");
    script.answerSave(path("all"));
    runTool(*window);
    EXPECT_EQ(script.saveRequests().back().proposedName, "Фото1 формата png");
    // The folder made for an all-photos run does not remain when no photo could be written to it.
    EXPECT_FALSE(QFileInfo::exists(path("all")));
    // One photo: the words spaced and the reason; all photos: the words as they stand, and
    // the same list of photos as every all-photos run ends with.
    const QString why = "\nbroken.png — Формат изображения не распознан";
    EXPECT_EQ(
        script.messages(),
        QStringList({"Этот файл не преобразуются в формат png типа" + why,
                     "Эти файлы не преобразуются в форматpngтипа\nНе записано файлов: 1" + why}));
    EXPECT_FALSE(doneShown(*window));
}

TEST_F(ConvertWindowTest, AllPhotosFirstOfSameNamesWins)
{
    // As both photos would become p.jpg, their colours tell which one was written; a high red
    // value below means the first.
    addPhoto("p.png", {40, 30}, Qt::red);
    addPhoto("p.bmp", {40, 30}, Qt::blue);
    addPhoto("q.jpg");
    clickLabel("convertModeLabel");
    check("toJpegChoice");
    tick("allFilesCheckBox");
    script.answerSave(path("Фото.2020"));  // taken as it stands
    runTool(*window);
    EXPECT_EQ(entries("Фото.2020"), QStringList({"p.jpg", "q.jpg"}));
    EXPECT_GT(qRed(decode(path("Фото.2020/p.jpg")).image.pixel(2, 2)), 200);
    EXPECT_TRUE(doneShown(*window));
    EXPECT_EQ(script.messages(),
              QStringList({"Не записано файлов: 1\np.bmp — пропущено: имя занято"}));

    // A file of the chosen name ends the run without a message; a folder is refused.
    script.answerSave(path("q.jpg"));
    runTool(*window);
    // Still the one message of the first run, so the run that met a file of that name said
    // nothing.
    EXPECT_EQ(script.messages().size(), 1);
    script.answerSave(path("Фото.2020"));
    runTool(*window);
    EXPECT_EQ(script.messages().size(), 2);
    EXPECT_EQ(script.messages().last(), "Папка с этим именем уже существует");
}

TEST_F(ConvertWindowTest, CopyByFormatKeepsTheBytesAndNamesTheWay)
{
    // None of these files is a real photo, so the copy can only go by extension. The JPEG group is
    // in force from the start and takes .jpg, .jpeg, .jfif and .JPE, whatever the case, but not
    // .jpa.
    add("a.jpg", "first a");
    add("a.jpeg", "second a");
    add("b.JPE", "bee");
    // The subfolder is not repeated in the target: this file arrives there as c.jfif.
    add("sub/c.jfif", QByteArray(12289, 'c'));
    add("d.jpa", "jpa");
    add("e.png", "png");
    add("empty.jpg", "");
    clickLabel("copyModeLabel");
    // With extensions kept, a.jpg and a.jpeg are different names and five files are copied. With
    // one extension both become a.jpg, so the later one is passed over, four files remain and one
    // message is left.
    for (const bool oneExtension : {false, true}) {
        tick("oneExtensionCheckBox", oneExtension);
        const QString folder = oneExtension ? "one" : "kept";
        script.answerSave(path(folder));
        runTool(*window);
        EXPECT_EQ(script.saveRequests().back().proposedName, "Фото1 формата jpg");
        EXPECT_TRUE(doneShown(*window));
        const QStringList expected =
            oneExtension ? QStringList{"a.jpg", "b.jpg", "c.jpg", "empty.jpg"}
                         : QStringList{"a.jpeg", "a.jpg", "b.JPE", "c.jfif", "empty.jpg"};
        EXPECT_EQ(entries(folder), expected);
    }
    // The bytes show that the earlier photo in the list kept the shared name.
    EXPECT_EQ(bytesOf("one/a.jpg"), "first a");
    EXPECT_EQ(bytesOf("kept/c.jfif"), QByteArray(12289, 'c'));
    // The listing checked above already proves that this file exists, so empty bytes here do mean
    // an empty copy.
    EXPECT_EQ(bytesOf("one/empty.jpg"), "");
    EXPECT_TRUE(QFile::exists(path("a.jpeg")));  // copies leave their sources
    // Photos outside the group are not the run's to tell; a taken name is.
    EXPECT_EQ(script.messages(),
              QStringList({"Не записано файлов: 1\na.jpeg — пропущено: имя занято"}));

    // No photo of the group: the folder is made and removed again, nothing said.
    check("icoGroupChoice");
    script.answerSave(path("icons"));
    runTool(*window);
    EXPECT_FALSE(QFileInfo::exists(path("icons")));
    EXPECT_FALSE(doneShown(*window));
    // The count is unchanged since the copy runs, which shows that the empty run added no message.
    EXPECT_EQ(script.messages().size(), 1);
}

TEST_F(ConvertWindowTest, MoveByFormatTakesTheGroupOnly)
{
    add("a.png", "a");
    add("b.PNG", "b");
    add("c.jpg", "c");
    clickLabel("moveModeLabel");
    check("pngGroupChoice");
    script.answerSave(path("moved"));
    runTool(*window);
    // The group matches .PNG as well as .png, and each file keeps the spelling of its name.
    EXPECT_EQ(entries("moved"), QStringList({"a.png", "b.PNG"}));
    EXPECT_FALSE(QFile::exists(path("a.png")));
    EXPECT_FALSE(QFile::exists(path("b.PNG")));
    // A photo outside the group stays where it was.
    EXPECT_TRUE(QFile::exists(path("c.jpg")));
    EXPECT_EQ(bytesOf("moved/b.PNG"), "b");
    EXPECT_TRUE(doneShown(*window));
}

}  // namespace
