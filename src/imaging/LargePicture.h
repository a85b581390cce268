#pragma once
// Memory for a large decoded picture. A photo of 24 megapixels is 96 MB of fresh memory, and
// touching it page by page (4 KiB at a time) costs as much as decoding into it. A large
// picture is therefore mapped in huge pages where the system offers them (2 MiB each), and
// given back to the system as soon as the last copy of the picture is gone.
#include <QImage>
#include <QSize>

namespace umbravue::imaging {

// A picture of the size and format, its contents undefined; small pictures come from the
// ordinary heap. A null image when the memory cannot be had.
QImage allocatePicture(QSize size, QImage::Format format);

}  // namespace umbravue::imaging
