#pragma once
// Reading a preview's sheet in tests: waiting for its build, where a list position's cell is,
// what colour it shows, and the pointer put on it.
#include "browse/ThumbnailSheet.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/preview/SheetView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

namespace preview_test {

// Runs the event loop until the preview has no build under way, or has gone: a build draws
// its cells from the event loop. A build that is due (the window was just shown) starts first.
inline void waitForSheet(const umbravue::ui::PreviewWindow& preview)
{
    const QPointer<const umbravue::ui::PreviewWindow> watched(&preview);
    QCoreApplication::processEvents();
    QTimer wake;  // the wait below returns at least this often
    wake.start(50);
    QElapsedTimer waited;
    waited.start();
    while (watched && watched->building()) {
        if (waited.hasExpired(60000)) {
            ADD_FAILURE() << "the sheet's build did not end";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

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
