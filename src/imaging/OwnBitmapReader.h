#pragma once
// The bitmaps the program reads itself, because Qt's reader shows them wrong without a word:
// 16-bit ones (of any kind) and 32-bit ones with bit fields, whose channels it widens by
// shifting and whose masks wider than 8 bits it loses; and OS/2 bitmaps with a colour table
// shorter than their depth allows, whose pixels it takes from the wrong place. Every mask a
// header may give is read, each channel widened to 8 bits by scaling; a layout the format
// does not allow is refused as damaged.
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace umbravue::imaging {

// The bytes a head must hold for ownsBitmap to tell.
inline constexpr int OwnBitmapSniffBytes = 34;

// Whether the photo beginning with `head` is one of those bitmaps.
bool ownsBitmap(QByteArrayView head);

// The bitmap's pixels: Format_ARGB32 where it has an alpha mask, else Format_RGB32. A null
// picture and the message to show in `error` when the file breaks the format, ends early or
// is too large.
QImage readOwnBitmap(QByteArrayView bytes, QString* error);

}  // namespace umbravue::imaging
