#pragma once
// A main window with its plain viewer open, prompts answered by a script, and a folder for
// the test's photos: the ground every plain viewer window test starts from.
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace viewer_test {

struct PlainViewerFixture : ::testing::Test {
    QTemporaryDir folder;
    umbravue::ui::ScriptedPrompts script;
    umbravue::ui::ScopedPrompts installed{script};
    umbravue::ui::MainWindow main;
    umbravue::ui::PlainViewer* viewer = nullptr;

    void SetUp() override
    {
        main.openPlainViewer();
        viewer = main.plainViewer();
        ASSERT_NE(viewer, nullptr);
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    // Opens a photo of the folder as the open dialog would.
    void open(const QString& name)
    {
        script.answerOpen(photo(name));
        viewer->openPhoto();
    }
};

}  // namespace viewer_test
