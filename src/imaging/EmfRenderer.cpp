// EMF through libemf2svg (EMF records to SVG text) and Qt SVG (SVG to pixels).
#include "imaging/DecodeFailures.h"
#include "imaging/MetafileRenderers.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace umbravue::imaging {
namespace {

constexpr std::uint32_t EmrHeader = 1;
constexpr std::uint32_t EmrEof = 14;
constexpr qsizetype MinHeaderBytes = 88;

// Every record must be at least a type and a size, a whole number of 32-bit words, lie inside
// the file, and the list must end with the end-of-file record. The converter trusts these.
bool emfRecordsAreSound(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < MinHeaderBytes || qFromLittleEndian<quint32>(b) != EmrHeader) return false;
    qsizetype pos = 0;
    while (pos + 8 <= n) {
        const std::uint32_t type = qFromLittleEndian<quint32>(b + pos);
        const std::uint32_t size = qFromLittleEndian<quint32>(b + pos + 4);
        if (size < 8 || size % 4 != 0 || size > std::uint64_t(n - pos)) return false;
        if (pos == 0 && size < MinHeaderBytes) return false;
        if (type == EmrEof) return true;
        pos += qsizetype(size);
    }
    return false;
}

// The picture's size: its frame (hundredths of a millimetre) at 96 dpi, or, without a usable
// frame, its bounds in device pixels.
QSize emfPixelSize(const unsigned char* header)
{
    const double frameWidth =
        double(qFromLittleEndian<qint32>(header + 32)) - qFromLittleEndian<qint32>(header + 24);
    const double frameHeight =
        double(qFromLittleEndian<qint32>(header + 36)) - qFromLittleEndian<qint32>(header + 28);
    if (frameWidth > 0 && frameHeight > 0)
        return QSize(int(std::min(std::lround(frameWidth * 96 / 2540), long(INT32_MAX))),
                     int(std::min(std::lround(frameHeight * 96 / 2540), long(INT32_MAX))));
    const double boundsWidth =
        double(qFromLittleEndian<qint32>(header + 16)) - qFromLittleEndian<qint32>(header + 8) + 1;
    const double boundsHeight =
        double(qFromLittleEndian<qint32>(header + 20)) - qFromLittleEndian<qint32>(header + 12) + 1;
    if (boundsWidth > 0 && boundsHeight > 0 && boundsWidth < INT32_MAX && boundsHeight < INT32_MAX)
        return QSize(int(boundsWidth), int(boundsHeight));
    return {};
}

struct FreeMalloced {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

QImage renderEmf(QByteArrayView bytes, std::int64_t maxPixels, QString* error)
{
    *error = damagedMetafileText();
    if (!emfRecordsAreSound(bytes)) return {};
    const QSize size = emfPixelSize(reinterpret_cast<const unsigned char*>(bytes.data()));
    if (size.isEmpty()) return {};
    if (std::int64_t(size.width()) * size.height() > maxPixels) {
        *error = photoTooLargeText(size.width(), size.height());
        return {};
    }

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    char* svgText = nullptr;
    size_t svgLength = 0;
    // The converter only reads the records; its interface just lacks the const.
    const int converted = emf2svg(const_cast<char*>(bytes.data()), size_t(bytes.size()), &svgText,
                                  &svgLength, &options);
    std::unique_ptr<char, FreeMalloced> svgOwner(svgText);
    if (!converted || !svgText || svgLength == 0) return {};

    QSvgRenderer renderer(QByteArray::fromRawData(svgText, qsizetype(svgLength)));
    if (!renderer.isValid()) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    error->clear();
    return image;
}

}  // namespace umbravue::imaging
