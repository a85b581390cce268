// The window tests run inside the program's own application object, offscreen, with the
// user's configuration folder moved to a temporary one so no test can touch the real one.
#include "base/SessionBus.h"
#include "fileops/ScreenPhotoLoader.h"
#include "ui/services/UmbravueApplication.h"
#include "ui/support/ScriptedPrompts.h"

#ifdef UMBRAVUE_TEST_FREED_MEMORY_WIPING
#include "base/ProcessProtection.h"
#endif

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef UMBRAVUE_TEST_FREED_MEMORY_WIPING
    // As the program starts.
    umbravue::base::restartWithFreedMemoryWiped(argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef UMBRAVUE_TEST_SCALE_FACTOR
    // A program of window tests on a HiDPI screen.
    setenv("QT_SCALE_FACTOR", UMBRAVUE_TEST_SCALE_FACTOR, 1);
#endif
    QTemporaryDir configHome;
    if (!configHome.isValid()) return 2;
    setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);

    umbravue::base::useOnlyAnExistingSessionBus();  // as the program: no bus of its own
    umbravue::ui::UmbravueApplication application(argc, argv);
    // A test that forgets to script its prompts must not hang on a real message box.
    umbravue::ui::ScriptedPrompts fallback;
    umbravue::ui::ScopedPrompts installed(fallback);
    // Most window tests check what a step shows right after it: their photos are read on the
    // test's thread. The tests of the reads off the window's thread switch this off.
    umbravue::fileops::ScreenPhotoLoader::readOnCallingThread(true);
    return RUN_ALL_TESTS();
}
