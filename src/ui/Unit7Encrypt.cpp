// "Шифровать" of the main window: the user picks one photo, several, or (with "Всё") a
// whole folder, and a place; the batch itself runs in the cipher module.
#include "ui/Unit7.h"

#include "browse/PhotoFolderScan.h"
#include "cipher/BatchEncryption.h"
#include "cipher/KeyTables.h"
#include "fileops/FileMessages.h"
#include "ui/Paths.h"
#include "ui/ProgressRun.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace umbravue::ui {

namespace {

// The description lists thirteen patterns, the pattern part fifteen.
constexpr const char* EncryptFilter =
    "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
    "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*.rle";

// An empty, vanished or non-folder path gives the fallback, so a remembered folder that no longer
// exists is not handed to a dialog.
QString existingFolderOr(const QString& folder, const QString& fallback)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

}  // namespace

void TForm7::Panel9Click()
{
    // Without an entered code the click ends here. It is not resumed after the code window, so the
    // user has to press the button again.
    if (!cipher::programKeyTables().codeEntered) {
        openCodeWindow();
        return;
    }
    activateWindow();
    stopForCommand();

    OpenFileRequest open;
    open.filter = EncryptFilter;
    open.folder = existingFolderOr(LastSourceFolder, {});
    open.multiSelect = true;
    open.mustExist = false;
    const std::optional<QStringList> chosen = prompts().openFiles(this, open);
    // Cancelling and an empty choice both end here, before the remembered source folder changes.
    if (!chosen || chosen->isEmpty()) return;
    const QFileInfo first(chosen->constFirst());
    // Stored before the second dialog, so it is kept even if the user cancels there.
    LastSourceFolder = first.absolutePath();
    QCoreApplication::processEvents();

    SaveFileRequest save;
    // The folder of the first chosen photo stands in until a target folder has been remembered, or
    // when that folder has gone.
    save.folder = existingFolderOr(LastTargetFolder, first.absolutePath());
    save.proposedName = first.fileName();
    const std::optional<QString> target = prompts().saveFile(this, save);
    if (!target) return;

    cipher::BatchRequest request;
    // Absolute paths keep the batch independent of the process's current folder.
    for (const QString& path : *chosen)
        request.chosen.push_back(toFsPath(QFileInfo(path).absoluteFilePath()));
    request.wholeFolder = CheckBox2->isChecked();
    request.typedTarget = toFsPath(QFileInfo(*target).absoluteFilePath());

    cipher::BatchReport report;
    {
        // The braces end the run, and with it the progress display's helper object, before any
        // message box opens; the report is declared outside to outlive it.
        ProgressRun run(Panel13, ProgressBar1, [this] { showProgress(true); });
        report = cipher::encryptBatch(cipher::programKeyTables(), request, run.hooks(),
                                      browse::photoFolderSource());
    }
    // Every outcome but a missing source remembers the target folder, including the ones that
    // report a problem below.
    if (report.outcome != cipher::BatchOutcome::SourceMissing)
        LastTargetFolder = QFileInfo(*target).absolutePath();
    const std::string_view message = fileops::messageFor(report.outcome);
    if (!message.empty()) prompts().showMessage(this, QString::fromUtf8(message));
}

}  // namespace umbravue::ui
