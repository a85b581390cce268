#include "imaging/WhiteBackground.h"

namespace umbravue::imaging {

QImage flattenedOntoWhite(const QImage& picture)
{
    if (!picture.hasAlphaChannel()) return picture;
    QImage flat = picture.convertToFormat(QImage::Format_ARGB32);
    if (flat.isNull()) return flat;
    for (int y = 0; y < flat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < flat.width(); ++x) line[x] = overWhite(line[x]);
    }
    // Every pixel is opaque now; the same bytes read as RGB32 say so.
    flat.reinterpretAsFormat(QImage::Format_RGB32);
    return flat;
}

}  // namespace umbravue::imaging
