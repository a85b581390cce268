#include "imaging/MetafileDecoder.h"

#include "imaging/LazyModules.h"
#include "imaging/MetafileRenderers.h"

#include <QtEndian>

#include <mutex>

namespace umbravue::imaging {

MetafileKind sniffMetafile(QByteArrayView head)
{
    const auto* b = reinterpret_cast<const unsigned char*>(head.data());
    const qsizetype n = head.size();
    if (n >= 4 && qFromLittleEndian<quint32>(b) == 0x9AC6CDD7u)  // placeable WMF
        return MetafileKind::Wmf;
    if (n >= 6) {
        const unsigned type = qFromLittleEndian<quint16>(b),
                       headerWords = qFromLittleEndian<quint16>(b + 2),
                       version = qFromLittleEndian<quint16>(b + 4);
        if ((type == 1 || type == 2) && headerWords == 9 &&
            (version == 0x0300 || version == 0x0100))
            return MetafileKind::Wmf;
    }
    if (n >= 44 && qFromLittleEndian<quint32>(b) == 1 &&
        qFromLittleEndian<quint32>(b + 40) == 0x464D4520u)  // " EMF"
        return MetafileKind::Emf;
    return MetafileKind::None;
}

QImage renderMetafile(QByteArrayView bytes, std::int64_t maxPixels, QString* error)
{
    // Thumbnails are decoded on several threads. libwmf keeps process-wide state (its gd
    // output context is one global), and neither libwmf nor libemf2svg promises to be
    // reentrant; metafiles are small drawings, so one at a time costs nothing that shows.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    const MetafileKind kind = sniffMetafile(bytes);
    if (kind == MetafileKind::None) {
        *error = QStringLiteral("Формат изображения не распознан");
        return {};
    }
    const MetafileRenderers* renderers = metafileRenderers(error);
    if (!renderers) return {};
    return kind == MetafileKind::Wmf ? renderers->renderWmf(bytes, maxPixels, error)
                                     : renderers->renderEmf(bytes, maxPixels, error);
}

}  // namespace umbravue::imaging
