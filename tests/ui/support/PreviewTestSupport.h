#pragma once
// Reading a preview's sheet in tests: where a list position's cell is, what colour it shows,
// and the pointer put on it.
#include "browse/ThumbnailSheet.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/preview/SheetView.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdlib>

namespace preview_test {

// Top-left corner of the frame of the n-th cell of the sheet, counted from 0.
inline QPoint cellCorner(const umbravue::ui::PreviewWindow& preview, int n)
{
    const int columns = preview.sheet().columns;
    return {umbravue::browse::SheetMargin + umbravue::browse::CellPitch * (n % columns),
            umbravue::browse::SheetMargin + umbravue::browse::CellPitch * (n / columns)};
}

inline QColor sheetPixel(const umbravue::ui::PreviewWindow& preview, QPoint at)
{
    return preview.sheetView()->bitmap().pixelColor(at);
}

// The colour in the middle of the n-th cell.
inline QColor cellMiddle(const umbravue::ui::PreviewWindow& preview, int n)
{
    return sheetPixel(preview, cellCorner(preview, n) + QPoint(105, 105));
}

inline bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// The global position of a point of the sheet as the scroll box shows it now.
inline QPoint onScreen(const umbravue::ui::PreviewWindow& preview, QPoint sheetPoint)
{
    auto* box = preview.findChild<QScrollArea*>("scrollArea");
    return box->viewport()->mapToGlobal(sheetPoint - QPoint(0, box->verticalScrollBar()->value()));
}

// The middle of the n-th cell on the screen.
inline QPoint cellOnScreen(const umbravue::ui::PreviewWindow& preview, int n)
{
    return onScreen(preview, cellCorner(preview, n) + QPoint(105, 105));
}

}  // namespace preview_test
