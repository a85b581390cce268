#pragma once
// The sheet of thumbnails a preview window shows: the photos of the viewer's list, row by row
// in list order, at most one portion of 84 per build, paged with B and N. This holds the
// sheet's state, its geometry and the build's plan; SheetBuild takes a build cell by cell.
// List positions are 0-based.
#include <optional>
#include <string>

namespace umbravue::browse {

// Geometry of the drawing surface, in pixels.
inline constexpr int CellPitch = 220;   // between cells, both ways; the hit area of a cell
inline constexpr int SheetMargin = 20;  // left and top of the first frame
inline constexpr int FrameSize = 210;   // the rounded frame of a cell
inline constexpr int FrameCorner = 20;  // width and height of the frame's corner ellipse
inline constexpr int FramePenWidth = 2;
inline constexpr int ThumbnailBox = 206;   // the thumbnail's room inside the frame
inline constexpr int ThumbnailMargin = 2;  // between the frame and the thumbnail box
// The narrowest scroll box that holds one column.
inline constexpr int MinimumSheetWidth = CellPitch + 2 * SheetMargin;

// Height of a surface that holds the given number of rows.
constexpr int sheetHeight(int rows)
{
    return rows * CellPitch + 2 * SheetMargin;
}

struct ThumbnailSheet {
    static constexpr int PortionSize = 84;  // most photos one build draws

    bool built = false;        // drawn; activating the window draws nothing
    bool interrupted = false;  // the last build stopped before the end of the list
    bool paging = false;       // set by B and N
    int resumeIndex = 0;       // first list position not yet drawn
    int pageStart = 0;         // list position of the sheet's first cell
    int lastPageCount = 0;     // cells the last build drew
    // Cells drawn so far by the build under way or the last one, however it ended (at its
    // end, stopped, or failed at a cell): the hit test picks among these only.
    int shownCells = 0;
    int portionCells = 0;  // the portion rounded down to whole rows
    int columns = 0;       // cells per row for the current width
    bool cellHit = false;  // the last hit test found a photo

    // The viewer opened a list that does not hold exactly one photo.
    void forgetPaging()
    {
        paging = false;
        interrupted = false;
    }
};

// What one build draws, decided before the first cell.
struct SheetLayout {
    int first = 0;         // list position of the first cell
    int total = 0;         // photos from first to the end of the list
    int maxRows = 0;       // whole rows of one portion
    int rows = 1;          // rows the build plans (cut by the portion limit or Ctrl)
    int cellsPerRow = 0;   // cells of a full row (total when the list fills less than one row)
    int lastRowCells = 0;  // cells of the last row; 0 when it is full
    friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

// Chooses the photos and the rows of a build for a scroll box of the given width (at least
// MinimumSheetWidth), updating the sheet's columns, portion and resume state. The sheet's
// first cell shows the build's first photo from now on.
SheetLayout planSheetBuild(ThumbnailSheet& sheet, int count, int scrollBoxWidth);

// Top-left corner of the frame of a cell.
struct CellOrigin {
    int left = 0, top = 0;
    friend bool operator==(const CellOrigin&, const CellOrigin&) = default;
};

// The count label: "count-remaining", remaining counted only when the list is longer than a
// portion (120-36, 10-0).
std::string sheetCountLabel(const ThumbnailSheet& sheet, int count);

// B: true when a new build is due (the list is longer than a portion).
bool pageForward(ThumbnailSheet& sheet, int count);
// N: true when a new build is due (there is a portion before the one shown).
bool pageBack(ThumbnailSheet& sheet, int count);

// The pointer in the sheet's viewport (its left and top edges are 0) and the scroll box's
// vertical position. Gives the list position of the photo drawn in the cell under the pointer,
// or nothing over a cell not drawn; the caller still checks that the photo's file exists. Each
// cell's hit area is its whole pitch square, the gaps to its right and below included.
std::optional<int> hitTestCell(const ThumbnailSheet& sheet, int count, int viewportX, int viewportY,
                               int scrollY);
// Where the frame of the cell showing a list position starts on the sheet (the position is one
// the sheet shows, as hitTestCell gives it).
CellOrigin cellOriginOf(const ThumbnailSheet& sheet, int position);

// A thumbnail fitted into the 206 × 206 box of a frame: its size and its offset from the
// frame's top-left corner. The shorter side is 206 ÷ (longer ÷ shorter), halves to even;
// it is centred across that side.
struct ThumbnailFit {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const ThumbnailFit&, const ThumbnailFit&) = default;
};
ThumbnailFit fitThumbnail(int photoWidth, int photoHeight);

}  // namespace umbravue::browse
