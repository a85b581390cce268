#include "imaging/LargePicture.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace umbravue::imaging {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// Below this the ordinary heap is as fast.
constexpr std::size_t LargePictureBytes = std::size_t{8} << 20;

struct Mapping {
    void* start;
    std::size_t length;
};

void unmapPicture(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

}  // namespace

QImage allocatePicture(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::size_t lineBytes = ((std::size_t(size.width()) * std::size_t(depth) + 31) / 32) * 4;
    const std::size_t bytes = lineBytes * std::size_t(size.height());
    if (bytes < LargePictureBytes || lineBytes > std::size_t(INT32_MAX))
        return QImage(size, format);

    // One huge page more than needed, so the picture can start on a huge-page boundary.
    const std::size_t length = (bytes + HugePage - 1) / HugePage * HugePage + HugePage;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return QImage(size, format);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    auto* aligned = reinterpret_cast<uchar*>((address + HugePage - 1) / HugePage * HugePage);
    madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all still works
    auto* mapping = new Mapping{start, length};
    QImage picture(aligned, size.width(), size.height(), qsizetype(lineBytes), format, unmapPicture,
                   mapping);
    if (picture.isNull()) unmapPicture(mapping);
    return picture;
}

}  // namespace umbravue::imaging
