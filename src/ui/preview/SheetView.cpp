/*
 * Cells are drawn into an off-screen bitmap, and painting copies the exposed part of it to the
 * widget. Bitmap and widget share one coordinate system, so each drawing call repaints just the
 * rectangle it touched. A sheet has to be started before cells are drawn, since that is what
 * allocates the bitmap.
 */
#include "ui/preview/SheetView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace umbravue::ui {

using browse::CellPitch;
using browse::FrameSize;

SheetView::SheetView(QWidget* parent) : QWidget(parent)
{
    setObjectName("sheetView");
    setCursor(Qt::PointingHandCursor);
    // Qt then skips erasing the background, so paintEvent must cover the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SheetView::startSheet(int width, int controlHeight, int bitmapHeight)
{
    bitmap_ = QImage(width, bitmapHeight, QImage::Format_RGB32);
    bitmap_.fill(SheetBackground);
    resize(width, controlHeight);
    update();
}

void SheetView::setControlHeight(int height)
{
    resize(width(), height);
}

void SheetView::drawEmptyCell(browse::CellOrigin origin)
{
    QPainter painter(&bitmap_);
    const QRect square(origin.left, origin.top, FrameSize, FrameSize);
    // Wipes any earlier thumbnail, including the corners outside the rounded frame, so a cell can
    // be drawn again.
    painter.fillRect(square, SheetBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SheetFrameColor, browse::FramePenWidth));
    painter.setBrush(SheetBackground);
    // The corner ellipse is 20 x 20: radii of 10. The pen stays inside the square.
    const qreal inset = browse::FramePenWidth / 2.0;
    painter.drawRoundedRect(QRectF(square).adjusted(inset, inset, -inset, -inset),
                            browse::FrameCorner / 2.0, browse::FrameCorner / 2.0);
    update(square);
}

void SheetView::drawThumbnail(browse::CellOrigin origin, const QImage& thumbnail)
{
    if (thumbnail.isNull()) return;
    const browse::ThumbnailFit fit = browse::fitThumbnail(thumbnail.width(), thumbnail.height());
    const QRect target(origin.left + fit.left, origin.top + fit.top, fit.width, fit.height);
    QPainter painter(&bitmap_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, thumbnail);
    update(target);
}

void SheetView::clear(int height)
{
    startSheet(width(), height, height);
}

namespace {

QRect hitSquare(browse::CellOrigin origin)
{
    return {origin.left, origin.top, CellPitch, CellPitch};
}

}  // namespace

void SheetView::setHighlight(std::optional<browse::CellOrigin> origin)
{
    if (origin == highlight_) return;
    // The old square is invalidated before highlight_ changes; otherwise its outline would stay on
    // screen.
    if (highlight_) update(hitSquare(*highlight_));
    highlight_ = origin;
    if (highlight_) update(hitSquare(*highlight_));
}

void SheetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    // The exposed area can reach below the bitmap, where the copy draws nothing.
    painter.fillRect(area, SheetBackground);
    painter.drawImage(area.topLeft(), bitmap_, area);
    if (!highlight_) return;
    // Drawn over the bitmap, never into it: the cell keeps its thumbnail when the outline moves.
    const int inset = SheetHighlightWidth / 2;
    painter.setPen(QPen(SheetHighlightColor, SheetHighlightWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the rectangle's edge, and drawRect reaches one pixel past a QRect's size.
    // For a square of side 100 at 0, the edges lie at 2 and 97, so the 4-pixel stroke spans 0 to
    // 99 and stays within the area setHighlight repaints.
    painter.drawRect(hitSquare(*highlight_).adjusted(inset, inset, -inset - 1, -inset - 1));
}

void SheetView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}

}  // namespace umbravue::ui
