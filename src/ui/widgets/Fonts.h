#pragma once
// The windows name the fonts of their design (MS Sans Serif, Tahoma, Verdana). A family that
// is installed is used as it is; otherwise Qt's nearest sans-serif font takes its place at
// the same size.
#include <QFont>
#include <QString>

namespace umbravue::ui {

QFont fontInPixels(const QString& family, int pixelSize);
QFont fontInPoints(const QString& family, qreal pointSize);

// The font made smaller, half a point at a time but not below smallestPointSize, until the
// text fits into the given width in pixels.
QFont fontFittingWidth(QFont font, const QString& text, int width, qreal smallestPointSize = 6);

}  // namespace umbravue::ui
