#pragma once
// One build of the thumbnail sheet, taken a cell at a time by its owner: the window begins a
// cell, draws it when its thumbnail is there, ends it, and begins the next when its event
// loop has run. The sheet's state changes here only, on the owner's thread.
#include "browse/ThumbnailSheet.h"

#include <optional>

namespace umbravue::browse {

// A cell to draw: its list position and where its frame starts.
struct SheetCell {
    int position = 0;
    CellOrigin origin;
    friend bool operator==(const SheetCell&, const SheetCell&) = default;
};

class SheetBuild {
public:
    // The layout comes from planSheetBuild for the same sheet.
    SheetBuild(ThumbnailSheet& sheet, const SheetLayout& layout);

    // Begins the next cell in list order, or ends the build before it: at the end of its
    // plan, at the portion limit, or when stopRequested (read once per cell, before it). A
    // cell counts as shown once begun, so one whose drawing fails can still be picked. An
    // ended build marks the sheet built; one dropped with a cell begun leaves it unbuilt, and
    // the next activation starts from the beginning.
    std::optional<SheetCell> beginCell(bool stopRequested);
    // The cell begun last is drawn.
    void endCell();

    bool ended() const { return ended_; }
    int drawn() const { return drawn_; }
    // Rows finished so far, the row that held a stop included: the surface follows them.
    int rowsDone() const { return rowsDone_; }
    // Where a stop cut the surface (the stopping row included); the planned height otherwise.
    int surfaceHeight() const { return surfaceHeight_; }

private:
    int cellsInRow() const;
    void finishRow();
    void end();

    ThumbnailSheet& sheet_;
    const SheetLayout layout_;
    int row_ = 1;   // the row of the next cell, from 1
    int cell_ = 0;  // the next cell's column in its row, from 0
    int position_;  // the next cell's list position
    bool cellOpen_ = false;
    bool ended_ = false;
    int drawn_ = 0;
    int rowsDone_ = 0;
    int surfaceHeight_;
};

}  // namespace umbravue::browse
