#include "imaging/DrawableFormat.h"

namespace umbravue::imaging {

QImage inDrawableFormat(QImage picture)
{
    switch (picture.format()) {
    case QImage::Format_Invalid:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return picture;
    case QImage::Format_Grayscale16:
        return std::move(picture).convertToFormat(QImage::Format_RGBX64);
    default:
        break;
    }
    // Conversion writes whole lines of the new format: no padding of the old one comes along.
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return std::move(picture).convertToFormat(format);
}

}  // namespace umbravue::imaging
