#include "ui/preview/EncryptedPreview.h"

#include "cipher/KeyTables.h"
#include "cipher/PhotoFormat.h"
#include "fileops/DecryptedExport.h"
#include "fileops/FileCommands.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/FilePaths.h"
#include "ui/services/OutcomeMessage.h"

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

QString EncryptedPreview::nameMark(const std::filesystem::path& photo) const
{
    return formatMark(cipher::photoFormatOfFile(photo));
}

void EncryptedPreview::copyPhoto()
{
    const std::optional<std::filesystem::path> chosen = photoToCopy();
    if (!chosen) return;
    const std::filesystem::path& photo = *chosen;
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
    showOutcome(this, fileops::writePlainCopy(cipher::programKeyTables(), photo, target->target));
}

}  // namespace umbravue::ui
