#include "imaging/SmoothScaling.h"

#include "imaging/AreaShrinker.h"

#include <algorithm>
#include <cstdint>

namespace umbravue::imaging {
namespace {

bool isDeepWithAlpha(QImage::Format format)
{
    return format == QImage::Format_RGBA64 || format == QImage::Format_RGBA64_Premultiplied;
}

// Qt 6.4 multiplies the alpha by itself as well when it premultiplies a 64-bit picture; this
// multiplies the colours only, rounded to the nearest.
QImage premultipliedDeep(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGBA64_Premultiplied) return picture;
    QImage out(picture.size(), QImage::Format_RGBA64_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(picture.constScanLine(y));
        auto* line = reinterpret_cast<QRgba64*>(out.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t a = in[x].alpha();
            auto times = [a](std::uint32_t c) { return std::uint16_t((c * a + 32767) / 65535); };
            line[x] = QRgba64::fromRgba64(times(in[x].red()), times(in[x].green()),
                                          times(in[x].blue()), std::uint16_t(a));
        }
    }
    return out;
}

QImage areaShrunkDeep(const QImage& premultiplied, QSize size)
{
    AreaShrinker shrinker(premultiplied.size(), size, QImage::Format_RGBA64_Premultiplied);
    for (int y = 0; y < premultiplied.height(); ++y)
        shrinker.addLine(reinterpret_cast<const std::uint64_t*>(premultiplied.constScanLine(y)));
    return shrinker.take();
}

}  // namespace

QImage smoothlyScaled(const QImage& picture, QSize size)
{
    if (picture.size() == size || picture.isNull()) return picture;
    const bool shrinks = size.width() < picture.width() || size.height() < picture.height();
    if (!isDeepWithAlpha(picture.format()) || !shrinks)
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The sides that shrink are area-averaged; a side that grows is then scaled by Qt, whose
    // enlarging of a premultiplied picture keeps alpha right.
    const QImage premultiplied = premultipliedDeep(picture);
    if (premultiplied.isNull()) return {};
    const QSize shrunkSize(std::min(size.width(), picture.width()),
                           std::min(size.height(), picture.height()));
    QImage scaled = areaShrunkDeep(premultiplied, shrunkSize);
    if (shrunkSize != size)
        scaled = scaled.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return std::move(scaled).convertToFormat(picture.format());
}

}  // namespace umbravue::imaging
