#pragma once
// The small play mark a video's still carries in a sheet, so that it is told from a photo.
#include <QImage>

namespace umbravue::imaging {

// The picture with a play mark (a light triangle on a dark disc) at its centre.
QImage withPlayMark(QImage picture);

}  // namespace umbravue::imaging
