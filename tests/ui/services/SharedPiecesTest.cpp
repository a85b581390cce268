// The small shared pieces: dialog filters, default extension, the Ctrl seam, the
// window key capture and the command boundary that shows a failed command's error.
#include "ui/services/KeyCapture.h"
#include "ui/services/Keyboard.h"
#include "ui/services/ProgressRun.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/support/ScriptedPrompts.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace umbravue::ui;

namespace {

TEST(Prompts, FilterPairsBecomeQtFilters)
{
    struct Case {
        const char* pairs;
        const char* qt;
    };
    const Case cases[] = {
        {"Текстовые файлы|*.txt", "Текстовые файлы (*.txt)"},
        {"Текстовые файлы|*.txt|Текстовые файлы|*.TXT",
         "Текстовые файлы (*.txt);;Текстовые файлы (*.TXT)"},
        {"Фото|*.jpg;*.jpeg|Все|*.*", "Фото (*.jpg *.jpeg);;Все (*.*)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtFilterFromPairs(QString::fromUtf8(c.pairs)), QString::fromUtf8(c.qt))
            << c.pairs;
}

TEST(Prompts, DefaultExtensionOnlyForANameWithoutOne)
{
    struct Case {
        const char* typed;
        const char* extension;
        const char* result;
    };
    const Case cases[] = {
        {"/home/u/code", "txt", "/home/u/code.txt"},
        {"/home/u/code.txt", "txt", "/home/u/code.txt"},
        {"/home/u/code.doc", "txt", "/home/u/code.doc"},
        {"/home/u.d/code", "txt", "/home/u.d/code.txt"},  // a dot in a folder is no extension
        {"/home/u/code", "", "/home/u/code"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withDefaultExtension(QString::fromUtf8(c.typed), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.result))
            << c.typed;
}

TEST(Prompts, ScriptedAnswersComeInOrderAndMissingOnesAreReported)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    script.answerOpen(QStringLiteral("/a.zelt"));
    script.answerSave(QStringLiteral("/b"));

    EXPECT_EQ(prompts().openFiles(nullptr, {}), QStringList{QStringLiteral("/a.zelt")});
    SaveFileRequest save;
    save.defaultExtension = QStringLiteral("txt");
    EXPECT_EQ(prompts().saveFile(nullptr, save), QStringLiteral("/b.txt"));
    EXPECT_TRUE(script.problems().isEmpty());

    EXPECT_EQ(prompts().saveFile(nullptr, save), std::nullopt);
    EXPECT_EQ(script.problems().size(), 1);
}

TEST(Keyboard, ProgressRunStopsWhileCtrlIsHeld)
{
    bool held = false;
    seams::CtrlHeldOverride ctrl([&] { return held; });
    QProgressBar bar;
    const ProgressRun run(nullptr, &bar, [] {});
    const auto hooks = run.hooks();
    EXPECT_FALSE(hooks.stop());
    held = true;
    EXPECT_TRUE(hooks.stop());
}

// A window whose handler takes the letter A: the text box with the focus never sees it.
struct CapturingWindow {
    QWidget window;
    QPlainTextEdit* edit = new QPlainTextEdit(&window);
    QStringList seen;

    CapturingWindow()
    {
        new KeyCapture(&window, [this](QKeyEvent& key) {
            seen << QKeySequence(key.key()).toString();
            return key.key() == Qt::Key_A;
        });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
};

TEST(KeyCapture, WindowHandlerSeesKeysBeforeTheFocusedControl)
{
    CapturingWindow w;
    QTest::keyClick(w.edit, Qt::Key_A);
    QTest::keyClick(w.edit, Qt::Key_B);
    EXPECT_EQ(w.edit->toPlainText(), QStringLiteral("b"));
    // Each key reaches the handler exactly once, however it arrives.
    EXPECT_EQ(w.seen, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(KeyCapture, KeysOfOtherWindowsPassBy)
{
    CapturingWindow w;
    QPlainTextEdit other;
    other.show();
    QTest::keyClick(&other, Qt::Key_A);
    EXPECT_EQ(other.toPlainText(), QStringLiteral("a"));
    EXPECT_TRUE(w.seen.isEmpty());
}

// A widget whose click handler fails like a command whose file cannot be opened.
// A button whose command fails the way window commands do: by throwing.
TEST(RunCommand, ShowsTheTextOfAFailedCommandAndGoesOn)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    QWidget window;
    auto* button = new QPushButton(&window);
    window.resize(50, 50);
    int runs = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        runCommand(&window, [&] {
            ++runs;
            throw std::runtime_error("Не удалось открыть файл: нет доступа");
        });
    });
    window.show();

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(script.messages(),
              QStringList(2, QStringLiteral("Не удалось открыть файл: нет доступа")));
}

TEST(RunCommand, ReportsWhetherTheCommandRanAndNamesErrorsWithoutText)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    EXPECT_TRUE(runCommand(nullptr, [] {}));
    EXPECT_FALSE(runCommand(nullptr, [] { throw 42; }));
    EXPECT_FALSE(runCommand(nullptr, [] { throw std::runtime_error(""); }));
    EXPECT_EQ(script.messages(), QStringList(2, QString::fromUtf8(UnknownErrorText)));
}

}  // namespace

// The windows' icon is the picture rendered at build time, so start-up needs no SVG renderer.
TEST(Application, TheWindowsIconIsTheProgramsRenderedPicture)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
    const QImage picture = icon.pixmap(QSize(256, 256)).toImage();
    EXPECT_GT(qAlpha(picture.pixel(128, 128)), 0);  // drawn, not an empty square
}

// The icon's pixels, stored at build time so that start-up decodes nothing, are those of the
// rendered PNG as ImageMagick reads it, premultiplied: every channel, transparent edges too.
TEST(Application, TheWindowsIconHasThePixelsOfTheRenderedPicture)
{
    QProcess magick;
    magick.start(QStringLiteral("convert"),
                 {QStringLiteral(UMBRAVUE_WINDOW_ICON_PNG), QStringLiteral("-depth"),
                  QStringLiteral("8"), QStringLiteral("rgba:-")});
    ASSERT_TRUE(magick.waitForFinished(60000)) << "ImageMagick's convert did not run";
    ASSERT_EQ(magick.exitCode(), 0);
    const QByteArray rgba = magick.readAllStandardOutput();
    ASSERT_EQ(rgba.size(), 256 * 256 * 4);

    const QImage icon = QApplication::windowIcon()
                            .pixmap(QSize(256, 256))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(icon.size(), QSize(256, 256));
    int worst = 0;
    int translucent = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) + (y * 256 + x) * 4;
            const QRgb expected = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
            const QRgb shown = icon.pixel(x, y);
            if (p[3] != 0 && p[3] != 255) ++translucent;
            for (const int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((expected >> shift) & 0xFF) -
                                                 int((shown >> shift) & 0xFF)));
        }
    EXPECT_GT(translucent, 0);  // the anti-aliased edges are in the comparison
    EXPECT_LE(worst, 1);        // rounding of the premultiplication only
}
