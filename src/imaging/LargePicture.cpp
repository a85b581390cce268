#include "imaging/LargePicture.h"

#include "base/HugePageMemory.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace umbravue::imaging {

namespace {

// Below this the ordinary heap is as fast.
constexpr std::size_t LargePictureBytes = std::size_t{8} << 20;

void releasePicture(void* info)
{
    delete static_cast<base::HugePageMemory*>(info);
}

}  // namespace

QImage allocatePicture(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::size_t lineBytes = ((std::size_t(size.width()) * std::size_t(depth) + 31) / 32) * 4;
    const std::size_t bytes = lineBytes * std::size_t(size.height());
    if (bytes < LargePictureBytes || lineBytes > std::size_t(INT32_MAX))
        return QImage(size, format);

    base::HugePageMemory memory(bytes);
    if (memory.empty()) return QImage(size, format);
    auto* owner = new base::HugePageMemory(std::move(memory));
    QImage picture(reinterpret_cast<uchar*>(owner->data()), size.width(), size.height(),
                   qsizetype(lineBytes), format, releasePicture, owner);
    if (picture.isNull()) releasePicture(owner);
    return picture;
}

}  // namespace umbravue::imaging
