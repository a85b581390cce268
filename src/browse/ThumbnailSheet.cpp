#include "browse/ThumbnailSheet.h"

#include "browse/Fit.h"

#include <algorithm>

namespace umbravue::browse {

namespace {

// Step 2 of a build: which photos it draws. An interrupted sheet goes on where it stopped;
// one that reached the end of the list starts over without paging.
void choosePhotos(ThumbnailSheet& sheet, int count, SheetLayout& layout)
{
    layout.first = 0;
    layout.total = count;
    if (!sheet.interrupted) return;
    sheet.interrupted = false;
    const int rest = count - sheet.resumeIndex;
    if (rest <= 0) {
        sheet.resumeIndex = 0;
        sheet.paging = false;
        return;
    }
    layout.first = sheet.resumeIndex;
    layout.total = rest;
}

}  // namespace

SheetLayout planSheetBuild(ThumbnailSheet& sheet, int count, int scrollBoxWidth)
{
    SheetLayout layout;
    choosePhotos(sheet, count, layout);
    // Also when a failed build left paging set: the new sheet starts at its own first photo.
    sheet.pageStart = layout.first;
    sheet.shownCells = 0;
    // A box narrower than one column still gets one; wider than a portion is unreachable.
    sheet.columns =
        std::clamp((scrollBoxWidth - 2 * SheetMargin) / CellPitch, 1, ThumbnailSheet::PortionSize);
    layout.maxRows = ThumbnailSheet::PortionSize / sheet.columns;
    sheet.portionCells = layout.maxRows * sheet.columns;
    if (layout.total > sheet.columns) {
        layout.cellsPerRow = sheet.columns;
        layout.rows = layout.total / sheet.columns;
        layout.lastRowCells = layout.total % sheet.columns;
        if (layout.lastRowCells != 0) ++layout.rows;
    } else {
        layout.cellsPerRow = layout.total;
    }
    return layout;
}

std::string sheetCountLabel(const ThumbnailSheet& sheet, int count)
{
    const int remaining = count > ThumbnailSheet::PortionSize ? count - sheet.resumeIndex : 0;
    return std::to_string(count) + "-" + std::to_string(remaining);
}

bool pageForward(ThumbnailSheet& sheet, int count)
{
    if (count <= ThumbnailSheet::PortionSize) return false;
    sheet.built = false;
    sheet.paging = true;
    return true;
}

bool pageBack(ThumbnailSheet& sheet, int count)
{
    if (count <= ThumbnailSheet::PortionSize || sheet.resumeIndex <= sheet.portionCells)
        return false;
    sheet.resumeIndex = std::max(0, sheet.resumeIndex - sheet.portionCells - sheet.lastPageCount);
    sheet.built = false;
    sheet.paging = true;
    return true;
}

std::optional<int> hitTestCell(const ThumbnailSheet& sheet, int count, int viewportX, int viewportY,
                               int scrollY)
{
    // Left of the first frame, above it, or right of the last column's pitch square.
    if (viewportX < SheetMargin + 1 || viewportY < SheetMargin + 1 ||
        viewportX - SheetMargin > sheet.columns * CellPitch)
        return std::nullopt;
    const int column = (viewportX + CellPitch - SheetMargin) / CellPitch;
    const int row = (viewportY + scrollY + CellPitch - SheetMargin) / CellPitch;
    // The one pixel right of the last column would otherwise wrap into the next row.
    if (column < 1 || column > sheet.columns || row < 1) return std::nullopt;
    const int cell = (row - 1) * sheet.columns + column - 1;
    if (cell >= sheet.shownCells || sheet.pageStart + cell >= count) return std::nullopt;
    return sheet.pageStart + cell;
}

CellOrigin cellOriginOf(const ThumbnailSheet& sheet, int position)
{
    const int cell = position - sheet.pageStart;
    const int columns = sheet.columns > 0 ? sheet.columns : 1;
    return {SheetMargin + (cell % columns) * CellPitch, SheetMargin + (cell / columns) * CellPitch};
}

ThumbnailFit fitThumbnail(int photoWidth, int photoHeight)
{
    if (photoWidth <= 0 || photoHeight <= 0) return {};
    if (photoWidth == photoHeight)
        return {ThumbnailMargin, ThumbnailMargin, ThumbnailBox, ThumbnailBox};
    const bool wide = photoWidth > photoHeight;
    const double ratio = wide ? double(photoWidth) / photoHeight : double(photoHeight) / photoWidth;
    const int shorter = roundHalfEven(ThumbnailBox / ratio);
    const int offset = (FrameSize - shorter) / 2;
    if (wide) return {ThumbnailMargin, offset, ThumbnailBox, shorter};
    return {offset, ThumbnailMargin, shorter, ThumbnailBox};
}

}  // namespace umbravue::browse
