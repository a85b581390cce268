#pragma once
// The two metafile renderers behind renderMetafile(): WMF through libwmf, EMF through
// libemf2svg and Qt SVG. Each checks the record structure before its library reads a byte.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

namespace umbravue::imaging {

QImage renderWmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error);
QImage renderEmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error);

// The error text for a metafile that is damaged or cannot be drawn.
QString damagedMetafileText();
QString metafileTooLargeText(std::int64_t width, std::int64_t height);

}  // namespace umbravue::imaging
