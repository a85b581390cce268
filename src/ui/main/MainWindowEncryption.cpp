// "Шифровать" of the main window: the user picks one photo, several, or (with "Всё") a
// whole folder, and a place; the batch itself runs in the cipher module, in the format the
// code window set for the session.
#include "ui/main/MainWindow.h"

#include "browse/PhotoFolderScan.h"
#include "cipher/BatchEncryption.h"
#include "cipher/BatchKeys.h"
#include "cipher/KeyTables.h"
#include "fileops/FileMessages.h"
#include "imaging/FilePaths.h"
#include "ui/dialogs/CodeWindow.h"
#include "ui/services/PhotoFileFilter.h"
#include "ui/services/ProgressRun.h"
#include "ui/services/Prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace umbravue::ui {

namespace {

QString existingFolderOr(const QString& folder, const QString& fallback)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : fallback;
}

}  // namespace

void MainWindow::encryptPhotos()
{
    if (runInProgress()) return;  // one run at a time
    if (!cipher::programKeyTables().codeEntered) {
        askCode();
        return;
    }
    activateWindow();
    stopForCommand();

    OpenFileRequest open;
    open.filter = QString::fromUtf8(PhotoFileFilter);
    open.folder = existingFolderOr(lastSourceFolder_, {});
    open.multiSelect = true;
    open.mustExist = false;
    const std::optional<QStringList> chosen = prompts().openFiles(this, open);
    if (!chosen || chosen->isEmpty()) return;
    const QFileInfo first(chosen->constFirst());
    lastSourceFolder_ = first.absolutePath();

    SaveFileRequest save;
    save.folder = existingFolderOr(lastTargetFolder_, first.absolutePath());
    save.proposedName = first.fileName();
    const std::optional<QString> target = prompts().saveFile(this, save);
    if (!target) return;

    cipher::BatchRequest request;
    for (const QString& path : *chosen)
        request.chosen.push_back(toFsPath(QFileInfo(path).absoluteFilePath()));
    request.wholeFolder = wholeFolderCheckBox_->isChecked();
    request.typedTarget = toFsPath(QFileInfo(*target).absoluteFilePath());

    // The run takes its keys now: a code entered meanwhile does not reach photos already on
    // their way. The sealed format's keys may still have to be derived: the run does that.
    const cipher::BatchKeys keys(cipher::programSessionWriting(), cipher::programKeyTables(),
                                 cipher::programSealedKeyRing());
    auto report = std::make_shared<cipher::BatchReport>();
    auto run =
        std::make_shared<ProgressRun>(progressStrip_, progressBar_, [this] { showProgress(true); });
    const QString targetFolder = QFileInfo(*target).absolutePath();
    run_ = startProgressJob(
        this, run, run->hooks(),
        [keys, request, report](const base::LoopHooks& hooks) {
            *report = keys.encrypt(request, hooks, browse::photoFolderSource());
        },
        [this, report, targetFolder, locks = locks_] {
            if (report->outcome != cipher::BatchOutcome::SourceMissing)
                lastTargetFolder_ = targetFolder;
            tellRunEnd(locks, report->outcome == cipher::BatchOutcome::Stopped,
                       fileops::cutByLockText(fileops::CutRun::Encryption, report->written.size()),
                       std::string(fileops::messageFor(report->outcome)));
        });
}

}  // namespace umbravue::ui
