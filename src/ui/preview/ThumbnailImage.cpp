/*
 * Turns a decoded photo into its sheet thumbnail, fitting by the photo's full size because the
 * decoded image may already be smaller.
 */
#include "ui/preview/ThumbnailImage.h"

#include "browse/ThumbnailSheet.h"

namespace umbravue::ui {

QImage fittedThumbnail(const imaging::DecodedPhoto& decoded)
{
    if (!decoded.ok()) return {};
    const browse::ThumbnailFit fit =
        browse::fitThumbnail(decoded.fullSize.width(), decoded.fullSize.height());
    if (fit.width <= 0 || fit.height <= 0) return {};
    // An image already at the fitted size skips a second resampling.
    if (decoded.image.size() == QSize(fit.width, fit.height)) return decoded.image;
    return decoded.image.scaled(fit.width, fit.height, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
}

}  // namespace umbravue::ui
