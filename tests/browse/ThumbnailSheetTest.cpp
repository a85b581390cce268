/*
 * Checks the sheet of thumbnails: which photos a build draws, where their cells go, how long lists
 * are split into portions, and which photo lies under the pointer. A ThumbnailSheet keeps its
 * state between builds. Paging only prepares that state, and the next build draws from it, so the
 * tests call pageForward or pageBack and then build. The hit test reads the same state, and so
 * must agree with the last build whether it finished, was stopped or failed.
 */
#include "browse/ThumbnailSheet.h"

#include "browse/SheetBuild.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace umbravue::browse {
namespace {

// Scroll box widths that give 6 and 5 columns.
constexpr int SixColumns = 6 * CellPitch + 2 * SheetMargin;
// This is 1359 pixels, one short of the 1360 that six columns need, so it checks that the division
// rounds down.
constexpr int FiveColumns = 5 * CellPitch + 2 * SheetMargin + 219;

// What one build did, in the order it happened: the cells begun, their places and the rows
// reported as finished, numbered from 1. The height and the label keep their defaults when a build
// is dropped at a failing cell.
struct Build {
    std::vector<int> positions;
    std::vector<CellOrigin> origins;
    std::vector<int> rowsDone;
    int surfaceHeight = 0;
    std::string label;
};

// One build taken cell by cell as a window takes it; stopAfter cells are drawn before Ctrl is
// held, and drawing the cell of failAt fails: the build is dropped there.
Build build(ThumbnailSheet& sheet, int count, int width, int stopAfter = -1, int failAt = -1)
{
    Build b;
    // Planning uses up the sheet's paging state and SheetBuild then carries the plan out, so a
    // sheet must be planned anew for each build.
    SheetBuild steps(sheet, planSheetBuild(sheet, count, width));
    // Appends the rows finished since the last call, so a row reported too early shows up in the
    // sequence.
    const auto noteRows = [&] {
        for (int row = int(b.rowsDone.size()) + 1; row <= steps.rowsDone(); ++row)
            b.rowsDone.push_back(row);
    };
    // The argument is the state of the Ctrl key: it turns true once stopAfter cells are noted, and
    // the default of −1 keeps it false. An empty result ends the build, whether it was stopped or
    // ran out of cells.
    while (const std::optional<SheetCell> cell =
               steps.beginCell(stopAfter >= 0 && int(b.positions.size()) >= stopAfter)) {
        noteRows();  // nothing may finish a row before its last cell is drawn
        b.positions.push_back(cell->position);
        b.origins.push_back(cell->origin);
        // Leaves without endCell, as drawing that throws would; the position is already noted, so
        // the failing cell counts among those begun.
        if (cell->position == failAt) return b;
        steps.endCell();
        noteRows();
    }
    // Picks up rows reported by the beginCell call that ended the loop, which the calls inside the
    // loop can't see.
    noteRows();
    EXPECT_TRUE(steps.ended());
    EXPECT_EQ(steps.drawn(), int(b.positions.size()));
    b.surfaceHeight = steps.surfaceHeight();
    b.label = sheetCountLabel(sheet, count);
    return b;
}

std::vector<int> range(int from, int to)  // from .. to - 1
{
    std::vector<int> v;
    for (int i = from; i < to; ++i) v.push_back(i);
    return v;
}

// Ten photos in six columns make rows of 6 and 4, so position 6 starts the second row at 20 + 220
// = 240. The label gives the number of photos, then how many are left for later portions.
TEST(ThumbnailSheet, ShortListFillsRowsInOrderAndCannotBePaged)
{
    ThumbnailSheet sheet;
    const Build b = build(sheet, 10, SixColumns);
    EXPECT_EQ(b.positions, range(0, 10));
    EXPECT_EQ(b.origins[0], (CellOrigin{20, 20}));
    EXPECT_EQ(b.origins[5], (CellOrigin{20 + 5 * 220, 20}));
    EXPECT_EQ(b.origins[6], (CellOrigin{20, 240}));
    EXPECT_EQ(b.origins[9], (CellOrigin{20 + 3 * 220, 240}));
    EXPECT_EQ(b.rowsDone, (std::vector<int>{1, 2}));
    EXPECT_EQ(b.surfaceHeight, 2 * 220 + 40);
    EXPECT_EQ(b.label, "10-0");
    EXPECT_TRUE(sheet.built);
    EXPECT_FALSE(sheet.interrupted);
    // With nothing left over, both directions are refused, and a refusal must not mark the sheet
    // as needing a new build.
    EXPECT_FALSE(pageForward(sheet, 10));
    EXPECT_FALSE(pageBack(sheet, 10));
    EXPECT_TRUE(sheet.built);
}

// The plan narrows its row to the 4 cells there are, but the sheet still keeps the 6 columns the
// width allows.
TEST(ThumbnailSheet, ListShorterThanARowKeepsTheFullColumnCount)
{
    ThumbnailSheet sheet;
    const SheetLayout layout = planSheetBuild(sheet, 4, SixColumns);
    EXPECT_EQ(layout, (SheetLayout{.first = 0,
                                   .total = 4,
                                   .maxRows = 14,
                                   .rows = 1,
                                   .cellsPerRow = 4,
                                   .lastRowCells = 0}));
    EXPECT_EQ(sheet.columns, 6);
}

// A portion is 14 rows of 6, so 84 of the 100 photos are drawn and 16 are left.
TEST(ThumbnailSheet, PagesForwardThroughALongListAndStartsOver)
{
    ThumbnailSheet sheet;
    Build first = build(sheet, 100, SixColumns);
    EXPECT_EQ(first.positions, range(0, 84));
    EXPECT_EQ(sheet.portionCells, 84);
    EXPECT_TRUE(sheet.interrupted);
    EXPECT_EQ(sheet.resumeIndex, 84);
    EXPECT_EQ(first.label, "100-16");
    EXPECT_EQ(first.surfaceHeight, 15 * 220 + 40);  // cut at the row that stopped

    // Moves the start to position 84 without drawing; the build after it takes the remaining 16
    // photos.
    ASSERT_TRUE(pageForward(sheet, 100));
    Build second = build(sheet, 100, SixColumns);
    EXPECT_EQ(second.positions, range(84, 100));
    EXPECT_EQ(second.origins[12], (CellOrigin{20, 20 + 2 * 220}));  // rows of 6, 6 and 4
    EXPECT_EQ(second.rowsDone.size(), 3u);
    EXPECT_EQ(second.label, "100-0");
    EXPECT_EQ(sheet.pageStart, 84);

    // Paging on from the last portion goes round to the first, and the sheet is no longer paging.
    ASSERT_TRUE(pageForward(sheet, 100));
    Build third = build(sheet, 100, SixColumns);
    EXPECT_EQ(third.positions, range(0, 84));
    EXPECT_FALSE(sheet.paging);
    EXPECT_EQ(third.label, "100-16");
}

TEST(ThumbnailSheet, PagesBackToThePortionBefore)
{
    ThumbnailSheet sheet;
    build(sheet, 100, SixColumns);
    EXPECT_FALSE(pageBack(sheet, 100));  // nothing before the first portion
    ASSERT_TRUE(pageForward(sheet, 100));
    build(sheet, 100, SixColumns);
    ASSERT_TRUE(pageBack(sheet, 100));
    const Build back = build(sheet, 100, SixColumns);
    EXPECT_EQ(back.positions, range(0, 84));
    EXPECT_EQ(sheet.resumeIndex, 84);
    EXPECT_TRUE(sheet.interrupted);

    // The portions begin at 0, 84 and 168. Going back from the third must give 84 to 167, not the
    // start of the list.
    ThumbnailSheet longList;  // 300 photos: back from the third portion to the second
    build(longList, 300, SixColumns);
    pageForward(longList, 300);
    build(longList, 300, SixColumns);
    pageForward(longList, 300);
    EXPECT_EQ(build(longList, 300, SixColumns).positions, range(168, 252));
    pageBack(longList, 300);
    EXPECT_EQ(build(longList, 300, SixColumns).positions, range(84, 168));
}

// Five columns give 16 rows, not 14: 16 × 5 = 80 cells, which leaves 20 of the 100 photos.
TEST(ThumbnailSheet, FiveColumnsMakeAPortionOfEightyCells)
{
    ThumbnailSheet sheet;
    const Build b = build(sheet, 100, FiveColumns);
    EXPECT_EQ(sheet.columns, 5);
    EXPECT_EQ(sheet.portionCells, 80);
    EXPECT_EQ(b.positions, range(0, 80));
    EXPECT_EQ(b.label, "100-20");
}

// Thirty cells fill five rows exactly, so the stop comes at the start of row 6, and that row is
// still counted in the height and among the finished rows. Paging is refused although 20 photos
// weren't drawn, because a list of 50 fits in one portion.
TEST(ThumbnailSheet, CtrlStopsBeforeTheNextCellAndTheSheetStaysBuilt)
{
    ThumbnailSheet sheet;
    const Build b = build(sheet, 50, SixColumns, 30);
    EXPECT_EQ(b.positions, range(0, 30));
    EXPECT_TRUE(sheet.built);
    EXPECT_TRUE(sheet.interrupted);
    EXPECT_EQ(sheet.resumeIndex, 30);
    EXPECT_EQ(sheet.lastPageCount, 30);
    EXPECT_EQ(b.surfaceHeight, 6 * 220 + 40);  // row 6 held the stop
    EXPECT_EQ(b.rowsDone, range(1, 7));
    EXPECT_EQ(b.label, "50-0");
    EXPECT_FALSE(pageForward(sheet, 50));
    EXPECT_FALSE(pageBack(sheet, 50));
}

// The first build goes on from the resume index 5 and fails at position 7, so it begins 5, 6 and
// 7. The failure must also drop the resume index, or the second build wouldn't start at 0.
TEST(ThumbnailSheet, FailedCellEndsTheBuildUnbuiltAndTheNextBuildStartsOver)
{
    ThumbnailSheet sheet;
    sheet.interrupted = true;  // left by an earlier stop
    sheet.resumeIndex = 5;
    EXPECT_EQ(build(sheet, 20, SixColumns, -1, 7).positions, range(5, 8));
    EXPECT_FALSE(sheet.built);
    EXPECT_EQ(build(sheet, 20, SixColumns).positions, range(0, 20));
}

// A box narrower than one cell with its margins would come out at zero columns; the minimum of one
// keeps later divisions by the column count valid.
TEST(ThumbnailSheet, NarrowBoxStillHasOneColumn)
{
    ThumbnailSheet sheet;
    const Build b = build(sheet, 3, 100);
    EXPECT_EQ(sheet.columns, 1);
    EXPECT_EQ(b.positions, range(0, 3));
    EXPECT_EQ(b.origins[2], (CellOrigin{20, 460}));
}

// A cell owns its whole square of 220 pixels, so the gaps to the right and below belong to it. The
// first pixel of the margin edge doesn't count: x = 20 finds nothing, while x = 240 gives (240 −
// 20) / 220 = 1, the second column. Scrolling is added to y first: 100 + 220 falls in the second
// row, position 6.
TEST(HitTestCell, MapsThePointerToTheCellOfItsPitchSquare)
{
    ThumbnailSheet sheet;
    build(sheet, 10, SixColumns);  // rows of 6 and 4
    const struct {
        const char* what;
        int x, y, scroll;
        std::optional<int> expected;
    } cases[] = {
        {"inside the first frame", 100, 100, 0, 0},
        {"gap right of the first frame", 235, 100, 0, 0},
        {"gap below the first frame", 100, 235, 0, 0},
        {"first column of the second square", 240, 100, 0, 1},
        {"second row", 30, 250, 0, 6},
        {"last cell", 20 + 3 * 220 + 100, 300, 0, 9},
        {"beyond the last cell", 20 + 4 * 220 + 100, 300, 0, std::nullopt},
        {"left margin", 20, 100, 0, std::nullopt},
        {"top margin", 100, 20, 0, std::nullopt},
        {"right of the last column", 20 + 6 * 220 + 1, 100, 0, std::nullopt},
        {"on the last column's right edge", 20 + 6 * 220, 100, 0, std::nullopt},
        {"scrolled down one row", 100, 100, 220, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hitTestCell(sheet, 10, c.x, c.y, c.scroll), c.expected) << c.what;
}

TEST(HitTestCell, WhilePagingCountsFromThePageStart)
{
    ThumbnailSheet sheet;
    build(sheet, 100, SixColumns);
    EXPECT_EQ(hitTestCell(sheet, 100, 100, 100, 0), 0);
    EXPECT_EQ(hitTestCell(sheet, 100, 100, 100, 13 * 220), 78);
    // Row 14 would start at position 84, which is in the list but wasn't drawn in this portion.
    EXPECT_EQ(hitTestCell(sheet, 100, 100, 100, 14 * 220), std::nullopt);  // past position 83
    pageForward(sheet, 100);
    build(sheet, 100, SixColumns);
    EXPECT_EQ(hitTestCell(sheet, 100, 100, 100, 0), 84);
    // Row 2, column 3 is cell 2 × 6 + 3 = 15 of the page, and 84 + 15 = 99, the last photo; the
    // next cell along has none.
    EXPECT_EQ(hitTestCell(sheet, 100, 20 + 3 * 220 + 100, 100 + 2 * 220, 0), 99);
    EXPECT_EQ(hitTestCell(sheet, 100, 20 + 4 * 220 + 100, 100 + 2 * 220, 0), std::nullopt);
}

// A build whose drawing fails at the cell of failAt, as a photo's error ends it.
void failingBuild(ThumbnailSheet& sheet, int count, int failAt)
{
    build(sheet, count, SixColumns, -1, failAt);
    EXPECT_FALSE(sheet.built);
}

// The list positions the hit test gives for the cells of the sheet, from its first cell up to
// the first cell that gives none.
std::vector<int> pickedPositions(const ThumbnailSheet& sheet, int count)
{
    std::vector<int> positions;
    for (int cell = 0; cell < count; ++cell) {
        // Aims 100 pixels inside the cell's square, away from its edges, and uses the sheet's own
        // column count, so it needs a sheet that has been built.
        const int x = SheetMargin + 100 + (cell % sheet.columns) * CellPitch;
        const int y = SheetMargin + 100 + (cell / sheet.columns) * CellPitch;
        const std::optional<int> position = hitTestCell(sheet, count, x, y, 0);
        if (!position) break;
        positions.push_back(*position);
    }
    return positions;
}

// The pointer must find the photos that were begun and no others. A cell whose drawing failed
// still counts, so a failure at 7 leaves 0 to 7 to be picked.
TEST(HitTestCell, PicksExactlyThePhotosDrawnHoweverTheBuildEnded)
{
    const struct {
        const char* what;
        int count;
        // Brings a fresh sheet into the state to be tested through a sequence of builds and page
        // turns.
        std::function<void(ThumbnailSheet&)> builds;
        std::vector<int> picked;
    } cases[] = {
        {"stopped with Ctrl", 100, [](auto& s) { build(s, 100, SixColumns, 30); }, range(0, 30)},
        {"paged on after a stop", 100,
         [](auto& s) {
             // Stopping at 30 makes 30 the next start. The 70 photos after it fit in one portion
             // of 84, so the page that follows reaches the end of the list.
             build(s, 100, SixColumns, 30);
             pageForward(s, 100);
             build(s, 100, SixColumns);
         },
         range(30, 100)},
        {"stopped while paging", 100,
         [](auto& s) {
             build(s, 100, SixColumns);
             pageForward(s, 100);
             build(s, 100, SixColumns, 5);
         },
         range(84, 89)},
        {"failed in the first build", 20, [](auto& s) { failingBuild(s, 20, 7); }, range(0, 8)},
        {"failed in the second portion", 100,
         [](auto& s) {
             build(s, 100, SixColumns);
             pageForward(s, 100);
             failingBuild(s, 100, 90);
         },
         range(84, 91)},
        {"paged again after failing in the second portion", 100,
         [](auto& s) {
             build(s, 100, SixColumns);
             pageForward(s, 100);
             failingBuild(s, 100, 90);
             // The failed portion was the last one, so paging on from it goes round to the first
             // 84 photos.
             pageForward(s, 100);
             build(s, 100, SixColumns);
         },
         range(0, 84)},
        {"built again after a failed build", 20,
         [](auto& s) {
             failingBuild(s, 20, 7);
             build(s, 20, SixColumns);
         },
         range(0, 20)},
    };
    for (const auto& c : cases) {
        ThumbnailSheet sheet;
        c.builds(sheet);
        EXPECT_EQ(pickedPositions(sheet, c.count), c.picked) << c.what;
    }
}

// The origin is the reverse of the hit test and counts from the page start too. Position 13 is row
// 2, column 1 of the first portion.
TEST(CellOriginOf, GivesTheFrameOfTheCellTheHitTestFinds)
{
    ThumbnailSheet sheet;
    build(sheet, 100, SixColumns);
    EXPECT_EQ(cellOriginOf(sheet, 0), (CellOrigin{20, 20}));
    EXPECT_EQ(cellOriginOf(sheet, 13), (CellOrigin{20 + 220, 20 + 2 * 220}));
    pageForward(sheet, 100);
    build(sheet, 100, SixColumns);
    // Position 99 is the fourth cell of the third row of the second portion.
    EXPECT_EQ(cellOriginOf(sheet, 99), (CellOrigin{20 + 3 * 220, 20 + 2 * 220}));
    const CellOrigin origin = cellOriginOf(sheet, 90);
    // Position 90 is the seventh cell of the page, at (20, 240). One pixel in from its corner and
    // 219 pixels in are both ends of the square that maps back to it.
    EXPECT_EQ(hitTestCell(sheet, 100, origin.left + 1, origin.top + 1, 0), 90);
    EXPECT_EQ(hitTestCell(sheet, 100, origin.left + 219, origin.top + 219, 0), 90);
}

// The longer side becomes 206 pixels, set 2 pixels in from the frame's corner, and the shorter
// side is rounded half to even. For 600 × 400 the height is 137.33, rounded to 137, and the top is
// 2 + (206 − 137) / 2 = 36 with the fraction dropped. A side may round to 0, but a photo without
// pixels gives zeros throughout, offsets included.
TEST(FitThumbnail, FitsTheLongerSideAndCentresTheShorter)
{
    const struct {
        int w, h;
        ThumbnailFit expected;  // left, top, width, height from the frame's corner
    } cases[] = {
        {600, 400, {2, 36, 206, 137}}, {400, 600, {36, 2, 137, 206}},
        {500, 500, {2, 2, 206, 206}},  {412, 103, {2, 79, 206, 52}},  // 51.5 rounds to the even 52
        {824, 100, {2, 92, 206, 25}},                                 // 25.0
        {400, 300, {2, 28, 206, 154}},  // 154.5 to the even 154, not 155
        {4000, 1, {2, 105, 206, 0}},    // too thin for a line
        {0, 10, {0, 0, 0, 0}},          // no pixels
    };
    for (const auto& c : cases) EXPECT_EQ(fitThumbnail(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace umbravue::browse
