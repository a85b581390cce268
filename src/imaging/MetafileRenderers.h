#pragma once
// The metafile module: WMF through libwmf, EMF through libemf2svg and Qt SVG. It is loaded by
// renderMetafile() when the first metafile is drawn, so the program does not load these
// libraries at start. Each renderer checks the record structure before its library reads a byte.
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <cstdint>

namespace umbravue::imaging {

// What the module gives the program.
struct MetafileRenderers {
    QImage (*renderWmf)(QByteArrayView bytes, std::int64_t maxPixels, QString* error);
    QImage (*renderEmf)(QByteArrayView bytes, std::int64_t maxPixels, QString* error);
};
inline constexpr char MetafileModuleEntry[] = "umbravueMetafileRenderers";

// Inside the module.
QImage renderWmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error);
QImage renderEmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error);

// The error text for a metafile that is damaged or cannot be drawn.
QString damagedMetafileText();

}  // namespace umbravue::imaging
