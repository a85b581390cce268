// The main window's decrypted copies: of the current photo ("Копировать файл - стр. вверх",
// also the Up arrow) and of every photo of the list ("Дешифровать всё"). The plain bytes
// are written unchanged under the extension recorded in each photo, into the sub-folder
// "Дешифрованное фото" of the folder the user picks in exportDialog_.
#include "ui/main/MainWindow.h"

#include "cipher/KeyTables.h"
#include "fileops/DecryptedExport.h"
#include "imaging/FilePaths.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/ProgressRun.h"
#include "ui/services/Prompts.h"

#include <QProgressBar>

#include <memory>

namespace umbravue::ui {

namespace {

// The current photo's recorded extension and plain name, or nothing after "Нет файла.",
// "Файл повреждён." or the message of a photo that is not authenticated was shown.
std::optional<fileops::ExportSource> exportSourceOf(QWidget* owner,
                                                    const std::filesystem::path& photo)
{
    fileops::ExportSource source = fileops::prepareExport(cipher::programKeyTables(), photo);
    if (source.outcome != fileops::Outcome::Done) {
        showOutcome(owner, source.outcome);
        return std::nullopt;
    }
    return source;
}

}  // namespace

void MainWindow::exportPhoto()
{
    stopForCommand();
    if (!codeAtHand()) return;
    if (deriveKeyFirst([this] { exportPhoto(); })) return;
    const std::filesystem::path photo = photoList().currentPath();
    const std::optional<fileops::ExportSource> source = exportSourceOf(this, photo);
    if (!source) return;

    constexpr fileops::TargetRow Row = fileops::TargetRow::ExportOne;
    const std::optional<fileops::ResolvedTarget> target = askForTarget(
        this, exportDialog_,
        {.row = Row,
         .proposedName = fromFsPath(fileops::proposedName(Row, photo, source->plainName)),
         .startFolder = fromFsPath(lastExportFolder_.startFolder(source->plainName)),
         .requiredExtension = source->recordedExtension,
         .proposalPath = source->plainName,
         .takeFocusBack = false});
    if (!target) return;
    // Remembered before the photo is read: also when it turns out to be of another code.
    lastExportFolder_.remember(target->chosenFolder);
    showOutcome(this, fileops::writePlainCopy(cipher::programKeyTables(), photo, target->target));
}

void MainWindow::exportAllPhotos()
{
    if (runInProgress()) return;  // one run at a time
    stopForCommand();
    if (!codeAtHand()) return;
    if (deriveKeyFirst([this] { exportAllPhotos(); })) return;
    // Whatever photo is current, also a damaged one or one of another code: the dialog only
    // asks for the folder, and every photo of the list has its own header.
    const fileops::ExportSource source =
        fileops::exportAllProposal(cipher::programKeyTables(), photoList());

    // The dialog starts where the last export of one photo left it, at first in the photo's
    // folder.
    const std::optional<QString> answer = exportDialog_.ask(
        this,
        fromFsPath(fileops::proposedName(fileops::TargetRow::ExportAll, photoList().currentPath(),
                                         source.plainName)),
        std::nullopt, photoList().currentPath());
    if (!answer || answer->isEmpty()) return;
    // Held by the run alone: a folder made for it that it leaves empty goes once it ends.
    auto outputFolder = std::make_shared<base::OutputFolder>(
        fileops::exportFolderFor(toFsPath(*answer), source.recordedExtension));

    // The window goes on meanwhile and may open another folder or take another code: the
    // run keeps to the list, the key tables and the reading mode it started with.
    auto result = std::make_shared<fileops::ExportAllResult>();
    auto run =
        std::make_shared<ProgressRun>(progressStrip_, progressBar_, [this] { showProgress(true); });
    run_ = startProgressJob(
        this, run, run->hooks(),
        [keys = cipher::programKeyTables(), mode = cipher::programReadingMode(), list = photoList(),
         outputFolder, result](const base::LoopHooks& hooks) {
            *result = fileops::exportAllPhotos({keys, cipher::programSealedKeyRing(), mode}, list,
                                               outputFolder->path(), hooks,
                                               fileops::UndecodablePhotos::EndRun);
        },
        [this, result, locks = locks_] {
            // Every photo passed over is told, as the tools tell theirs, so that the user does
            // not take the folder for complete; targets already there pass in silence.
            tellRunEnd(locks, result->stopped,
                       fileops::cutByLockText(fileops::CutRun::Export, result->written),
                       fileops::unwrittenFilesText(result->passedOver));
        });
}

}  // namespace umbravue::ui
