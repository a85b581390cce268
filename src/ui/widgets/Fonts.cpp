#include "ui/widgets/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace umbravue::ui {

namespace {

QFont namedOrSansSerif(const QString& family)
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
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

}  // namespace umbravue::ui
