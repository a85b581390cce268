/*
 * Creates transparent bitmaps and paints pictures, fills and frames through the caller's QPainter.
 * To place a picture on three points, it derives an affine map from them, then either copies
 * turned pixels unscaled or has the painter interpolate. Where a hint, pen, brush or transform is
 * changed, save and restore keep the caller's settings.
 */
#include "imaging/Drawing.h"

#include "imaging/PhotoDecoder.h"

#include <QTransform>

#include <cmath>

namespace umbravue::imaging {
namespace {

// The affine map that takes the source's corners (0, 0), (w, 0), (0, h) to the three points.
QTransform cornerMap(QSize size, QPoint upperLeft, QPoint upperRight, QPoint lowerLeft)
{
    // The step for one source pixel: a 400-wide source with upper corners at (0, 0) and (200, 0)
    // gives (0.5, 0). The size must not be zero.
    const QPointF across = QPointF(upperRight - upperLeft) / size.width();
    const QPointF down = QPointF(lowerLeft - upperLeft) / size.height();
    return QTransform(across.x(), across.y(), down.x(), down.y(), upperLeft.x(), upperLeft.y());
}

// A quarter turn or mirror image that keeps the pixel size: every source pixel lands on
// exactly one destination pixel.
bool movesWholePixels(const QTransform& map)
{
    const double m[4] = {map.m11(), map.m12(), map.m21(), map.m22()};
    for (double v : m)
        if (v != 0 && std::abs(v) != 1) return false;
    // The zeros must lie on one diagonal: (0, 1, -1, 0), a quarter turn, passes, while (1, 0, 1,
    // 0), which flattens the picture to a line, fails.
    return (m[0] == 0) != (m[1] == 0) && (m[2] == 0) != (m[3] == 0) && (m[0] == 0) == (m[3] == 0);
}

}  // namespace

QImage newBlankBitmap(int width, int height)
{
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > MaxPhotoPixels) return {};
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) bitmap.fill(Qt::transparent);
    return bitmap;
}

void drawScaled(QPainter& painter, const QImage& source, const QRect& target)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, source);
    painter.restore();
}

bool drawOntoPoints(QPainter& painter, const QImage& source, QPoint upperLeft, QPoint upperRight,
                    QPoint lowerLeft)
{
    if (source.isNull()) return false;
    const QTransform map = cornerMap(source.size(), upperLeft, upperRight, lowerLeft);
    if (!map.isInvertible()) return false;
    if (movesWholePixels(map)) {
        // Turn the pixels themselves, then copy them unscaled to where the picture lands.
        const QTransform turn(map.m11(), map.m12(), map.m21(), map.m22(), 0, 0);
        const QImage turned = source.transformed(turn);
        // The picture's top left need not be upperLeft: a 400 x 300 source turned clockwise with
        // upperLeft at (300, 0) covers x from 0 to 300, so it is drawn at (0, 0).
        const QRectF landing = map.mapRect(QRectF(QPointF(0, 0), QSizeF(source.size())));
        painter.drawImage(landing.topLeft().toPoint(), turned);
        return true;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Passing true combines the map with the painter's current transform instead of replacing it.
    painter.setTransform(map, true);
    painter.drawImage(QPoint(0, 0), source);
    painter.restore();
    return true;
}

void fillRectangle(QPainter& painter, const QRect& area, QColor colour)
{
    painter.fillRect(area, colour);
}

void drawRoundedFrame(QPainter& painter, int left, int top, int right, int bottom, QColor penColour,
                      int penWidth, QColor fill, int cornerEllipse)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(penColour, penWidth));
    painter.setBrush(fill);
    const double radius = cornerEllipse / 2.0;
    painter.drawRoundedRect(QRectF(left, top, right - left, bottom - top), radius, radius);
    painter.restore();
}

}  // namespace umbravue::imaging
