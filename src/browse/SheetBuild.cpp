/*
 * Walks a planned sheet cell by cell, handing out list positions and pixel origins while it
 * updates the shared sheet state. Calls alternate: beginCell() opens a cell, endCell() closes it
 * and moves on to the next column or row. The resume index left at the end decides where a later
 * plan starts.
 */
#include "browse/SheetBuild.h"

#include <stdexcept>

namespace umbravue::browse {

SheetBuild::SheetBuild(ThumbnailSheet& sheet, const SheetLayout& layout)
    : sheet_(sheet), layout_(layout), position_(layout.first),
      surfaceHeight_(sheetHeight(layout.rows))
{
}

int SheetBuild::cellsInRow() const
{
    const bool shortRow = row_ == layout_.rows && layout_.lastRowCells != 0;
    return shortRow ? layout_.lastRowCells : layout_.cellsPerRow;
}

void SheetBuild::finishRow()
{
    rowsDone_ = row_++;
    cell_ = 0;
}

std::optional<SheetCell> SheetBuild::beginCell(bool stopRequested)
{
    if (cellOpen_) throw std::logic_error("a sheet cell begun before the last one ended");
    if (ended_) return std::nullopt;
    // Only an empty list plans a row without cells.
    while (row_ <= layout_.rows && cell_ >= cellsInRow()) finishRow();
    if (row_ > layout_.rows) {
        end();
        return std::nullopt;
    }
    // With 5 columns maxRows is 16, so a long list stops at row 17 after 80 cells, and position_
    // is the first undrawn photo.
    if (stopRequested || row_ > layout_.maxRows) {
        sheet_.interrupted = true;
        sheet_.resumeIndex = position_;
        // Must precede finishRow(), which advances row_.
        surfaceHeight_ = sheetHeight(row_);
        finishRow();
        end();
        return std::nullopt;
    }
    ++drawn_;
    ++sheet_.shownCells;
    cellOpen_ = true;
    return SheetCell{position_++, CellOrigin{SheetMargin + cell_ * CellPitch,
                                             SheetMargin + (row_ - 1) * CellPitch}};
}

void SheetBuild::endCell()
{
    if (!cellOpen_) return;
    cellOpen_ = false;
    if (++cell_ == cellsInRow()) finishRow();
}

void SheetBuild::end()
{
    ended_ = true;
    sheet_.lastPageCount = drawn_;
    sheet_.built = true;
    // While paging, even a build that reached the list's end stays resumable: resumeIndex then
    // equals the count, and the next plan starts over at 0.
    if (sheet_.paging) {
        sheet_.interrupted = true;
        sheet_.resumeIndex = position_;
    }
}

}  // namespace umbravue::browse
