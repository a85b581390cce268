// After the lock, nothing of the code, its keys, a photo or a video is left in the process: a
// session enters the code, shows photos of both formats and their sheet, or plays and seeks
// videos of both formats and shows their sheet, then the program locks, and the test searches
// all of the process's readable memory for what an attacker would look for.
#include "ui/memory/MemoryScan.h"

#include "AddressSanitizer.h"
#include "VideoSamples.h"
#include "fileops/ScreenPhotoLoader.h"
#include "ui/main/MainWindow.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"
#include "ui/widgets/VideoBar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <iostream>

using namespace umbravue::ui;
using namespace memory_test;

namespace {

// Types the code into the code window, as a user would, and leaves no copy of its own.
void typeSessionCode(QWidget* modal)
{
    auto* edit = modal->findChild<QPlainTextEdit*>("codeEdit");
    ASSERT_NE(edit, nullptr);
    std::u16string code = sessionCode();
    QString text = QString::fromStdU16String(code);
    edit->setPlainText(text);
    text.fill(QChar(0));
    std::fill(code.begin(), code.end(), u'\0');
    modal->findChild<QPushButton*>("acceptButton")->click();
}

// Shows the window, enters the code as the program asks for it, then opens the first file of
// the folder.
void enterCodeAndOpen(MainWindow& window, ScriptedPrompts& script, const QString& first)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    viewer_test::whenModalShows(typeSessionCode);
    window.openPhoto();  // without a code, it asks for one first
    ASSERT_TRUE(umbravue::cipher::programKeyTables().codeEntered);
    script.answerOpen(first);
    window.openPhoto();  // once the names sealed inside the sealed files are read
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
}

// Makes the session's files in the folder by the helper program and reads what to look for.
void makeFixtures(const QTemporaryDir& folder, const QStringList& what, std::size_t sets,
                  std::vector<PatternSet>& patterns)
{
    ASSERT_TRUE(folder.isValid());
    QProcess maker;
    maker.start(UMBRAVUE_MEMORY_FIXTURE_MAKER, QStringList{folder.path()} + what);
    ASSERT_TRUE(maker.waitForFinished(120000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    patterns = readPatterns(folder.filePath("patterns.bin").toStdString());
    ASSERT_EQ(patterns.size(), sets);
    for (const PatternSet& set : patterns) ASSERT_FALSE(set.hashes.empty()) << set.name;
}

// Locks the program and searches all of the process's memory for the patterns.
void expectNothingFoundAfterTheLock(MainWindow& window, const std::vector<PatternSet>& patterns)
{
    window.lockProgram();
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    ASSERT_TRUE(
        QTest::qWaitFor([] { return umbravue::fileops::ScreenPhotoLoader::busy() == 0; }, 60000));
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    MemoryScan scan(patterns);
    ASSERT_TRUE(scan.run()) << "this process's memory cannot be read";
    std::cout << "scanned " << scan.bytesScanned() << " bytes\n";
    for (const Finding& finding : scan.findings()) {
        std::cout << finding.name << ": " << finding.bytes << " bytes\n";
        for (const std::string& place : finding.places) std::cout << "  at " << place << "\n";
        EXPECT_EQ(finding.bytes, 0u) << finding.name;
    }
}

// Its allocator replaces the C library's, so the setting by which the program overwrites
// freed blocks does not apply; its own free fill, without quarantine, still left some 50 KB of
// photo bytes in its heap.
#if defined(UMBRAVUE_ADDRESS_SANITIZER)
#define UMBRAVUE_SKIP_UNDER_ADDRESS_SANITIZER()                                                    \
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in its quarantine and "       \
                    "ignores the C library's settings for freed memory"
#else
#define UMBRAVUE_SKIP_UNDER_ADDRESS_SANITIZER() static_cast<void>(0)
#endif

TEST(LockedMemory, HoldsNoCodeKeyOrPhotoAfterTheLock)
{
    UMBRAVUE_SKIP_UNDER_ADDRESS_SANITIZER();
    QTemporaryDir folder;
    std::vector<PatternSet> patterns;
    ASSERT_NO_FATAL_FAILURE(makeFixtures(folder, {}, 10, patterns));

    ScriptedPrompts script;
    ScopedPrompts installed(script);
    // As in the program: photos read off the window's thread, their neighbours decoded ahead.
    umbravue::fileops::ScreenPhotoLoader::readOnCallingThread(false);
    {
        MainWindow window;

        // The session: the code, the photos one after the other, then their sheet.
        ASSERT_NO_FATAL_FAILURE(enterCodeAndOpen(window, script, folder.filePath("1 older.zelt")));
        const auto status = [&] { return window.findChild<QLabel*>("pathLabel")->toolTip(); };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status().startsWith(folder.filePath("1 older.zelt")); }, 60000))
            << script.messages().join('\n').toStdString();
        ASSERT_TRUE(window.photoShown());
        // A sealed photo shows the name sealed inside it; its file is named by a hash.
        std::vector<QString> shownNames = {QString::fromStdU32String(sealedPhotoLetters(0)),
                                           QStringLiteral("3 older small.zelt"),
                                           QString::fromStdU32String(sealedPhotoLetters(1))};
        for (const QString& name : shownNames) {
            window.goForward();
            ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
            // An older photo's status carries its format's mark after the path.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return status().startsWith(folder.filePath(name)); }, 60000))
                << status().toStdString();
            ASSERT_TRUE(window.photoShown());
        }
        for (QString& name : shownNames) name.fill(QChar(0));
        // The neighbours are decoded ahead when the lock comes.
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return umbravue::fileops::ScreenPhotoLoader::busy() == 0; }, 60000));
        QCoreApplication::processEvents();
        ASSERT_GT(window.photoLoader().picturesAhead(), 0);
        window.openPreview();
        auto* preview = window.preview();
        ASSERT_NE(preview, nullptr);
        preview_test::waitForSheet(*preview);
        ASSERT_TRUE(preview->sheet().built);
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        expectNothingFoundAfterTheLock(window, patterns);
    }
}

// Lets the window's events run until `done`; a hang guard ends the wait.
bool waitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < giveUp) QTest::qWait(10);
    return done();
}

// Plays the video shown from its start, seeks late into it by a click on the bar, then near
// its end, and plays it to the end, so that its first, late and last bytes were all read.
void playAndSeek(MainWindow& window)
{
    auto* bar = window.findChild<VideoBar*>("videoBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->isVisible(); }));
    QTest::keyClick(&window, Qt::Key_P);
    ASSERT_TRUE(waitFor([&] { return bar->played() > 0.1; }));
    for (const double part : {0.75, 0.95}) {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(int(bar->width() * part), bar->height() / 2));
        ASSERT_TRUE(waitFor([&] { return bar->played() > part; })) << part;
    }
    ASSERT_TRUE(waitFor([&] { return bar->played() > 0.97; }));
}

TEST(LockedMemory, HoldsNoVideoOrItsNameAfterTheLockWhilePlaying)
{
    UMBRAVUE_SKIP_UNDER_ADDRESS_SANITIZER();
    if (!umbravue::testing::ffmpegPresent()) GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    std::vector<PatternSet> patterns;
    ASSERT_NO_FATAL_FAILURE(makeFixtures(folder, {"videos"}, 16, patterns));

    ScriptedPrompts script;
    ScopedPrompts installed(script);
    umbravue::fileops::ScreenPhotoLoader::readOnCallingThread(false);  // as in the program
    {
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(
            enterCodeAndOpen(window, script, folder.filePath("1 older video.zelt")));
        ASSERT_NO_FATAL_FAILURE(playAndSeek(window));
        // The sealed one, named by the name sealed inside it; it is playing at the lock.
        window.goForward();
        ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
        QString shownName = QString::fromStdU32String(sealedVideoLetters());
        EXPECT_TRUE(waitFor([&] {
            return window.findChild<QLabel*>("pathLabel")
                ->toolTip()
                .startsWith(folder.filePath(shownName));
        }));
        shownName.fill(QChar(0));
        ASSERT_NO_FATAL_FAILURE(playAndSeek(window));
        // Their sheet takes a still of each on its own threads.
        window.openPreview();
        ASSERT_NE(window.preview(), nullptr);
        preview_test::waitForSheet(*window.preview());
        ASSERT_TRUE(window.preview()->sheet().built);
        QTest::mouseClick(window.findChild<VideoBar*>("videoBar"), Qt::LeftButton, {},
                          QPoint(1, 1));
        if (!window.videoPlaying()) QTest::keyClick(&window, Qt::Key_P);
        ASSERT_TRUE(window.videoPlaying());
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
        expectNothingFoundAfterTheLock(window, patterns);
    }
}

}  // namespace
