#include "ui/desktop/NoSettingsOnDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every file below the user's configuration folder (XDG_CONFIG_HOME, set by the test main).
QStringList filesUnderConfigHome()
{
    QStringList files;
    QDirIterator it(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

void useAFileDialog(const QString& folder)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDirectory(folder);
    dialog.selectFile(QStringLiteral("secret-holiday.jpg"));
}

TEST(NoSettingsOnDisk, FileDialogsLeaveNoSettingsFile)
{
    QTemporaryDir photos;
    ASSERT_TRUE(photos.isValid());
    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));

    // Qt's habit, shown first so that this test proves it can see a trace: the dialog
    // writes its folder and history into QtProject.conf when it is destroyed.
    useAFileDialog(photos.path());
    if (filesUnderConfigHome().isEmpty())
        GTEST_SKIP() << "a file dialog in this process leaves no settings file even unguarded";

    QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    umbravue::ui::keepNoSettingsOnDisk();
    useAFileDialog(photos.path());
    EXPECT_EQ(filesUnderConfigHome().join(u' ').toStdString(), "");
}

}  // namespace
