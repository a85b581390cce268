/*
 * Builds fonts from a family name and a size in pixels or points, replacing a family that is not
 * installed, and shrinks a font to fit a text.
 */
#include "ui/widgets/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

namespace umbravue::ui {

namespace {

QFont namedOrSansSerif(const QString& family)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    // Asks the font database first, so the substitute is named outright and not left to font
    // matching.
    font.setFamilies(
        QStringList{QFontDatabase::hasFamily(family) ? family : QStringLiteral("Sans Serif")});
    return font;
}

}  // namespace

QFont fontInPixels(const QString& family, int pixelSize)
{
    QFont font = namedOrSansSerif(family);
    font.setPixelSize(pixelSize);
    return font;
}

QFont fontInPoints(const QString& family, qreal pointSize)
{
    QFont font = namedOrSansSerif(family);
    font.setPointSizeF(pointSize);
    return font;
}

QFont fontFittingWidth(QFont font, const QString& text, int width, qreal smallestPointSize)
{
    // A font sized in pixels is measured in points here like any other.
    if (font.pointSizeF() <= 0) font.setPointSizeF(QFontInfo(font).pointSizeF());
    // From 8 points with a limit of 6 the last try is 6; from 6.4 no step is made. The text may
    // still be too wide on return.
    constexpr qreal Step = 0.5;
    while (QFontMetrics(font).horizontalAdvance(text) > width &&
           font.pointSizeF() - Step >= smallestPointSize)
        font.setPointSizeF(font.pointSizeF() - Step);
    return font;
}

}  // namespace umbravue::ui
