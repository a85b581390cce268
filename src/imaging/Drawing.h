#pragma once
// Drawing photos onto bitmaps and window surfaces: scaled into a rectangle, onto three corner
// points (quarter turns map pixels exactly), and the fill and frame of the thumbnail sheet.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

namespace umbravue::imaging {

// A new bitmap of width x height, 32-bit ARGB, fully transparent. A null image when the size
// is not positive or above the photo pixel limit.
QImage newBlankBitmap(int width, int height);

// Draws source scaled into target with smooth filtering.
void drawScaled(QPainter& painter, const QImage& source, const QRect& target);

// Draws source so that its upper-left, upper-right and lower-left corners land on the three
// points. Quarter turns and mirror images at the photo's own size copy pixels exactly; any
// other mapping is drawn with smooth filtering. Returns false when the points are degenerate.
bool drawOntoPoints(QPainter& painter, const QImage& source, QPoint upperLeft, QPoint upperRight,
                    QPoint lowerLeft);

void fillRectangle(QPainter& painter, const QRect& area, QColor colour);

// A frame from (left, top) to (right, bottom) with rounded corners of the given ellipse size,
// filled with fill and outlined with a pen of penColour and penWidth.
void drawRoundedFrame(QPainter& painter, int left, int top, int right, int bottom, QColor penColour,
                      int penWidth, QColor fill, int cornerEllipse = 20);

}  // namespace umbravue::imaging
