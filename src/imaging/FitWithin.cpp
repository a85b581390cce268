#include "imaging/PhotoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace umbravue::imaging {

QSize fitWithin(QSize fullSize, QSize box)
{
    if (box.isEmpty() || fullSize.isEmpty()) return fullSize;
    if (fullSize.width() <= box.width() && fullSize.height() <= box.height()) return fullSize;
    // The side that meets the box is exact; the other is rounded to the nearest pixel, halves
    // to the even neighbour like every computed size in the program.
    const std::int64_t w = fullSize.width(), h = fullSize.height();
    if (std::int64_t(box.width()) * h <= std::int64_t(box.height()) * w) {
        const double height = std::nearbyint(double(h) * box.width() / double(w));
        return QSize(box.width(), std::clamp(int(height), 1, box.height()));
    }
    const double width = std::nearbyint(double(w) * box.height() / double(h));
    return QSize(std::clamp(int(width), 1, box.width()), box.height());
}

}  // namespace umbravue::imaging
