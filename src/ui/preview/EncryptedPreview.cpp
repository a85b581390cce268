/*
 * Supplies the parts of a preview window that depend on encryption: loading thumbnails, describing
 * a picked photo and exporting a decrypted copy. Each fetches the program-wide key tables when it
 * runs. A description may first need a key derived; that goes to a background job, whose finish
 * handler then runs the same describing step as the direct path.
 */
#include "ui/preview/EncryptedPreview.h"

#include "base/InputFile.h"

#include "cipher/KeyTables.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedKeyNeed.h"
#include "fileops/DecryptedExport.h"
#include "fileops/FileCommands.h"
#include "fileops/ShownPhotoNames.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/FilePaths.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/RunCommand.h"
#include "ui/services/WindowJob.h"

#include <memory>

namespace umbravue::ui {

EncryptedPreview::EncryptedPreview(PreviewHost& main)
    : PreviewWindow(main, "encryptedPreview",
                    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
}

PreviewWindow::ThumbnailLoad EncryptedPreview::thumbnailLoad() const
{
    // The key tables do not change while a preview is shown: the code window cannot open.
    return [](const std::string& path) {
        return fileops::loadEncryptedThumbnail(path, cipher::programKeyTables());
    };
}

void EncryptedPreview::describePhoto(const std::filesystem::path& path, const TellDescription& tell)
{
    // A file that cannot be opened is told as the platform tells it, by its name on disk.
    (void)base::InputFile(path);
    const QString mark = formatMark(cipher::photoFormatOfFile(path));
    // Captures copies, because the job's finish handler may run this after describePhoto has
    // returned and its reference parameters are gone.
    const auto describe = [path, mark, tell] {
        const fileops::ShownPhoto shown = fileops::shownPhotoOf(
            cipher::programKeyTables(), fileops::programShownPhotoNames(), path);
        tell({.name = fromFsPath(shown.name) + mark, .size = shown.size});
    };
    std::optional<cipher::SealedKeyRing::PendingKeys> pending =
        cipher::keysToDeriveFor(cipher::programSealedKeyRing(), path);
    // With no key left to derive, the description is told before this call returns.
    if (!pending) {
        describe();
        return;
    }
    // The first photo of a salt: its key is derived off the window's thread.
    auto busy = std::make_shared<BusyCursor>();
    WindowJob::start(
        this, {}, [keys = std::move(*pending)](const base::LoopHooks&) { keys.keys(); },
        [this, busy, describe](const std::exception_ptr& error) mutable {
            // Let go of before runCommand, so that the busy cursor does not outlast the wait into
            // an error message.
            busy.reset();
            runCommand(this, [&] {
                // Rethrown inside runCommand, so a failed derivation takes the same route as an
                // exception from describe.
                if (error) std::rethrow_exception(error);
                // The window may have been closed during the derivation; then nothing is told.
                if (isVisible()) describe();
            });
        });
}

void EncryptedPreview::copyPhoto()
{
    const std::optional<std::filesystem::path> chosen = photoToCopy();
    if (!chosen) return;
    const std::filesystem::path& photo = *chosen;
    // Prepared before the dialog, so a photo that cannot be exported ends here without asking for
    // a target.
    const fileops::ExportSource source = fileops::prepareExport(cipher::programKeyTables(), photo);
    if (source.outcome != fileops::Outcome::Done) {
        showOutcome(this, source.outcome);
        return;
    }
    constexpr fileops::TargetRow Row = fileops::TargetRow::CopyFromEncryptedPreview;
    const std::optional<fileops::ResolvedTarget> target = askForTarget(
        this, copyDialog(),
        {.row = Row,
         .proposedName = fromFsPath(fileops::proposedName(Row, photo, source.plainName)),
         .startFolder = fromFsPath(photo.parent_path()),
         .requiredExtension = source.recordedExtension,
         .proposalPath = source.plainName,
         .takeFocusBack = true});
    if (!target) return;
    // The prepared source only fills in the dialog; the copy is written from the photo's file
    // itself.
    showOutcome(this, fileops::writePlainCopy(cipher::programKeyTables(), photo, target->target));
}

}  // namespace umbravue::ui
