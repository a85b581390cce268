#pragma once
// What a decoder tells the user when a photo cannot be shown: the same words for every
// format, from the program's own decoder and from each decoding module alike (the modules
// build this file in).
#include "imaging/PhotoDecoder.h"

#include <QSize>
#include <QString>
#include <cstdint>

namespace umbravue::imaging {

// A failed decode: no picture, a 0 x 0 size and the reason.
DecodedPhoto decodeFailure(const QString& why);

QString damagedPhotoText(const QString& reason);
QString photoTooLargeText(std::int64_t width, std::int64_t height);
inline QString photoTooLargeText(QSize size)
{
    return photoTooLargeText(size.width(), size.height());
}
QString noPhotoMemoryText();

}  // namespace umbravue::imaging
