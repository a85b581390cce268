#include "imaging/VideoPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <algorithm>

namespace umbravue::imaging {

namespace {
const QColor PlaceholderGrey(64, 64, 64);
const QColor MarkDisc(255, 255, 255, 200);
const QColor MarkTriangle(32, 32, 32);
}  // namespace

QImage videoPlaceholder(QSize size)
{
    // An empty size is raised to 1 x 1, since QImage would otherwise be null.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(PlaceholderGrey);
    drawPlayMark(picture);
    return picture;
}

void drawPlayMark(QImage& picture)
{
    if (picture.isNull()) return;
    // A 1280 x 720 picture gets a disc 180 across; shorter sides under 32 get the minimum of 8.
    const double across = std::max(8.0, std::min(picture.width(), picture.height()) / 4.0);
    const QPointF centre(picture.width() / 2.0, picture.height() / 2.0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkDisc);
    painter.drawEllipse(centre, across / 2, across / 2);
    // The triangle's centre of mass sits on the disc's centre, so it looks centred.
    const double side = across * 0.45;
    QPainterPath triangle;
    // For a disc 180 across, side is 81: two corners lie 27 left of the centre, the tip 54 right.
    triangle.moveTo(centre + QPointF(-side / 3, -side / 2));
    triangle.lineTo(centre + QPointF(side * 2 / 3, 0));
    triangle.lineTo(centre + QPointF(-side / 3, side / 2));
    triangle.closeSubpath();
    painter.setBrush(MarkTriangle);
    painter.drawPath(triangle);
}

}  // namespace umbravue::imaging
