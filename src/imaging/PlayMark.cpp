/*
 * Paints a translucent disc and a triangle over the middle of a picture taken by value, so
 * QImage's copy-on-write leaves the caller's pixels untouched.
 */
#include "imaging/PlayMark.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace umbravue::imaging {

QImage withPlayMark(QImage picture)
{
    // QPainter cannot begin on a null image, so an empty picture goes back unmarked.
    if (picture.isNull()) return picture;
    // A third of the shorter side, within 12 to 44 pixels: 160 x 90 gives 30, 640 x 480 stops at
    // 44.
    const int diameter = std::clamp(std::min(picture.width(), picture.height()) / 3, 12, 44);
    // Dividing by 2.0 keeps the half pixel of odd sizes: width 161 gives 80.5.
    const QPointF centre(picture.width() / 2.0, picture.height() / 2.0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    // The triangle points right, its weight a little right of the disc's centre.
    const double side = diameter * 0.45;
    QPainterPath triangle;
    triangle.moveTo(centre.x() - side * 0.4, centre.y() - side / 2);
    triangle.lineTo(centre.x() + side * 0.6, centre.y());
    triangle.lineTo(centre.x() - side * 0.4, centre.y() + side / 2);
    triangle.closeSubpath();
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawPath(triangle);
    return picture;
}

}  // namespace umbravue::imaging
