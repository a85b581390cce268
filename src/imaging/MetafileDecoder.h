#pragma once
// Windows metafiles (WMF and EMF) are drawings, not pixel photos. They are rendered at their
// own size (the frame they announce, at 96 dpi) on white, so what they leave undrawn is white.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

namespace umbravue::imaging {

enum class MetafileKind { None, Wmf, Emf };

// How many leading bytes are enough to tell a metafile from a raster photo.
inline constexpr int MetafileSniffBytes = 44;

MetafileKind sniffMetafile(QByteArrayView head);
inline bool looksLikeMetafile(QByteArrayView head)
{
    return sniffMetafile(head) != MetafileKind::None;
}

// Renders a whole metafile. The record structure is checked before a renderer sees it; a
// damaged file, or one larger than maxPixels, gives a null image and the reason in *error.
QImage renderMetafile(QByteArrayView bytes, std::int64_t maxPixels, QString* error);

}  // namespace umbravue::imaging
