/*
 * Builds the result of a failed decode and the Russian texts for it; the text functions format a
 * message, and decodeFailure puts it in the error field.
 */
#include "imaging/DecodeFailures.h"

namespace umbravue::imaging {

DecodedPhoto decodeFailure(const QString& why)
{
    DecodedPhoto photo;
    photo.fullSize = QSize(0, 0);
    photo.error = why;
    return photo;
}

QString damagedPhotoText(const QString& reason)
{
    return QStringLiteral("Изображение повреждено или не читается: %1").arg(reason);
}

QString photoTooLargeText(std::int64_t width, std::int64_t height)
{
    // Each arg call fills the lowest-numbered marker left, so width must come first.
    return QStringLiteral("Изображение слишком велико: %1 × %2 пикселей").arg(width).arg(height);
}

QString noPhotoMemoryText()
{
    return QStringLiteral("Нет памяти для изображения");
}

}  // namespace umbravue::imaging
