// After the lock, nothing of the code, its keys or a photo is left in the process: a session
// enters the code, shows photos of both formats and their sheet, then the program locks, and
// the test searches all of the process's readable memory for what an attacker would look for.
#include "ui/memory/MemoryScan.h"

#include "AddressSanitizer.h"
#include "fileops/ScreenPhotoLoader.h"
#include "ui/main/MainWindow.h"
#include "ui/support/PreviewTestSupport.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"
#include "ui/support/WindowRuns.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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

TEST(LockedMemory, HoldsNoCodeKeyOrPhotoAfterTheLock)
{
#if defined(UMBRAVUE_ADDRESS_SANITIZER)
    // Its allocator replaces the C library's, so the setting by which the program overwrites
    // freed blocks does not apply; its own free fill, without quarantine, still left some
    // 50 KB of photo bytes in its heap.
    GTEST_SKIP() << "AddressSanitizer's allocator keeps freed memory in its quarantine and "
                    "ignores the C library's settings for freed memory";
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess maker;
    maker.start(UMBRAVUE_MEMORY_FIXTURE_MAKER, {folder.path()});
    ASSERT_TRUE(maker.waitForFinished(120000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
    const std::vector<PatternSet> patterns =
        readPatterns(folder.filePath("patterns.bin").toStdString());
    ASSERT_EQ(patterns.size(), 10u);
    for (const PatternSet& set : patterns) ASSERT_FALSE(set.hashes.empty()) << set.name;

    ScriptedPrompts script;
    ScopedPrompts installed(script);
    // As in the program: photos read off the window's thread, their neighbours decoded ahead.
    umbravue::fileops::ScreenPhotoLoader::readOnCallingThread(false);
    {
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        // The session: the code, the photos one after the other, then their sheet.
        viewer_test::whenModalShows(typeSessionCode);
        window.openPhoto();  // without a code, it asks for one first
        ASSERT_TRUE(umbravue::cipher::programKeyTables().codeEntered);
        script.answerOpen(folder.filePath("1 older.zelt"));
        window.openPhoto();  // once the names sealed inside the photos are read
        ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
        const auto status = [&] { return window.findChild<QLabel*>("pathLabel")->toolTip(); };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status().startsWith(folder.filePath("1 older.zelt")); }, 60000))
            << script.messages().join('\n').toStdString();
        ASSERT_TRUE(window.photoShown());
        // A sealed photo shows the name sealed inside it; its file is named by a hash.
        for (const std::string& name :
             {sealedPhotoName(0), std::string("3 older small.zelt"), sealedPhotoName(1)}) {
            window.goForward();
            ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
            // An older photo's status carries its format's mark after the path.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return status().startsWith(folder.filePath(QString::fromStdString(name))); },
                60000))
                << name << " " << status().toStdString();
            ASSERT_TRUE(window.photoShown()) << name;
        }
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

        window.lockProgram();
        ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return umbravue::fileops::ScreenPhotoLoader::busy() == 0; }, 60000));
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
}

}  // namespace
