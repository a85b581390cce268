#pragma once
// Grey TIFFs with an alpha channel, which Qt's TIFF reader shows opaque (at 8 bits it marks the
// picture opaque, at 16 it drops the alpha): read here through libtiff's sample interface,
// the depth kept.
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>

namespace umbravue::imaging {

// Whether the bytes begin like a TIFF file.
bool looksLikeTiff(QByteArrayView head);

// None when the TIFF's first picture is not grey with an alpha channel stored in strips (Qt
// reads those). Else its pixels: Format_ARGB32 or Format_RGBA64 (premultiplied where the file
// says its alpha is), or a null picture and the message to show in `error`.
std::optional<QImage> readGreyAlphaTiff(QByteArrayView bytes, QString* error);

}  // namespace umbravue::imaging
