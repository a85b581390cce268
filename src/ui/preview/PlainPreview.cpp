/*
 * Shows thumbnails of ordinary photos, copies one, and turns photos in place through a queue. A
 * turn request is checked on the window's thread and queued; a background job then rewrites the
 * file, and its completion redraws the cell and starts the next turn. Since the sheet can change
 * while a job runs, each queued turn carries its own position and path, which are compared with
 * the sheet before anything is redrawn.
 */
#include "ui/preview/PlainPreview.h"

#include "fileops/FileCommands.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/FilePaths.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/WindowLook.h"

#include <QAction>
#include <QMenu>

namespace umbravue::ui {

PlainPreview::PlainPreview(PreviewHost& viewer) : PreviewWindow(viewer, "plainPreview", Qt::Window)
{
    rotateRightAction_ =
        addMenuItem(contextMenu(), "rotateRightAction", "Поворот вправо - G", true);
    rotateLeftAction_ = addMenuItem(contextMenu(), "rotateLeftAction", "Поворот влево - F", true);
    connectCommand(rotateRightAction_, &QAction::triggered, this, &PlainPreview::rotateRight);
    connectCommand(rotateLeftAction_, &QAction::triggered, this, &PlainPreview::rotateLeft);
    // The pick comes first because rotatePhotoInSheet takes its photo from the list position and
    // the sheet's cellHit. The menu items turn the photo without a new pick.
    addKey({Qt::Key_G, {}, [this] {
                pickPhotoUnderPointer();
                rotateRight();
            }});
    addKey({Qt::Key_F, {}, [this] {
                pickPhotoUnderPointer();
                rotateLeft();
            }});
}

PreviewWindow::ThumbnailLoad PlainPreview::thumbnailLoad() const
{
    return [](const std::string& path) { return fileops::loadPlainThumbnail(path); };
}

void PlainPreview::copyPhoto()
{
    const std::optional<std::filesystem::path> chosen = photoToCopy();
    if (!chosen) return;
    const std::filesystem::path& photo = *chosen;
    // The file is copied without conversion, so the target must keep the photo's own extension.
    constexpr fileops::TargetRow Row = fileops::TargetRow::CopyFromPlainPreview;
    const std::optional<fileops::ResolvedTarget> target =
        askForTarget(this, copyDialog(),
                     {.row = Row,
                      .proposedName = fromFsPath(fileops::proposedName(Row, photo)),
                      .startFolder = fromFsPath(photo.parent_path()),
                      .requiredExtension = fileops::extensionOfPath(photo),
                      .proposalPath = photo,
                      .takeFocusBack = true});
    if (!target) return;
    showOutcome(this, fileops::copyPhoto(photo, target->target));
}

void PlainPreview::rotateRight()
{
    rotatePhotoInSheet(imaging::RotateDirection::Right);
}

void PlainPreview::rotateLeft()
{
    rotatePhotoInSheet(imaging::RotateDirection::Left);
}

std::optional<browse::CellOrigin> PlainPreview::cellOf(int position) const
{
    // Cells fill row by row from layout.first. With first 20 and 5 cells per row, position 27 has
    // index 7, so row 1 and column 2: two pitches right of the margin and one below it. The test
    // for cellsPerRow also prevents a division by zero.
    const browse::SheetLayout& layout = lastLayout_;
    const int index = position - layout.first;
    if (layout.cellsPerRow <= 0 || index < 0 || index >= sheet().shownCells) return std::nullopt;
    const int row = index / layout.cellsPerRow;
    const int column = index % layout.cellsPerRow;
    return browse::CellOrigin{browse::SheetMargin + browse::CellPitch * column,
                              browse::SheetMargin + browse::CellPitch * row};
}

void PlainPreview::rotatePhotoInSheet(imaging::RotateDirection direction)
{
    if (!sheet().cellHit) return;
    const int position = list().position();
    const std::optional<browse::CellOrigin> cell = cellOf(position);
    if (!cell) return;
    const std::filesystem::path photo = list().pathAt(position);
    const imaging::RotationPlan plan = imaging::rotationPlan(fromFsPath(photo));
    // A plan without a type ends the request; a message appears only if the plan gives a refusal.
    if (!plan.mimeType) {
        if (plan.refusal) prompts().showMessage(this, *plan.refusal);
        return;
    }
    if (!fileops::photoFileExists(photo)) return;
    // The path is stored as well as the position, because the list may hold another photo there by
    // the time the turn is done. If a turn is already running, its completion starts this one.
    turns_.push_back({position, photo, direction, *plan.mimeType});
    if (!turning()) startNextTurn();
}

void PlainPreview::startNextTurn()
{
    if (turns_.empty()) return;
    // Copied, not referenced, because pop_front destroys the queue's element. Three quick right
    // turns of one photo run one after another, each on the file the last one wrote, and add up to
    // 270 degrees.
    const Turn turn = turns_.front();
    turns_.pop_front();
    // A photo that cannot be turned stays as it was; its cell is drawn anew all the same.
    turnJob_ = WindowJob::start(
        this, {},
        [turn](const base::LoopHooks&) {
            imaging::rotatePhotoFile(fromFsPath(turn.photo), turn.direction, turn.mimeType);
        },
        [this, turn](const std::exception_ptr& error) {
            // The redraw comes before the rethrow, so a failed turn still gets its cell drawn
            // before the error is passed on.
            runCommand(this, [&] {
                redrawTurned(turn);
                if (error) std::rethrow_exception(error);
            });
            startNextTurn();
        });
}

void PlainPreview::redrawTurned(const Turn& turn)
{
    // Redrawn only where the sheet still shows that photo: it may have been paged meanwhile.
    const std::optional<browse::CellOrigin> cell = cellOf(turn.position);
    // The count is checked before pathAt because the list may have become shorter. The path
    // comparison then rejects a position that now belongs to another photo.
    if (cell && !building() && turn.position < list().count() &&
        list().pathAt(turn.position) == turn.photo)
        redrawCell(turn.photo, *cell);
}

}  // namespace umbravue::ui
