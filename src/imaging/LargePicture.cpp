#include "imaging/LargePicture.h"

#include "base/HugePageMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace umbravue::imaging {

namespace {

// Below this the ordinary heap is as fast.
constexpr std::size_t LargePictureBytes = std::size_t{8} << 20;

// The memory this thread keeps for its next picture, owned by the thread's outermost
// PictureMemoryKept: none outside one, an empty one while a picture holds it or before the
// first. A plain pointer, so it is valid however late in a thread's end a picture goes.
thread_local base::HugePageMemory* keptMemory = nullptr;

// Kept memory large enough for `bytes`, or fresh memory (the kept one given back first, so
// the thread never holds two).
base::HugePageMemory memoryFor(std::size_t bytes)
{
    if (keptMemory && keptMemory->size() >= bytes) return std::exchange(*keptMemory, {});
    if (keptMemory) *keptMemory = {};
    return base::HugePageMemory(bytes);
}

// Runs on whichever thread lets go of the picture's last copy: that thread keeps the memory
// if it keeps any and holds none now, else it goes back to the system.
void releasePicture(void* info)
{
    std::unique_ptr<base::HugePageMemory> memory(static_cast<base::HugePageMemory*>(info));
    if (keptMemory && keptMemory->empty()) *keptMemory = std::move(*memory);
}

}  // namespace

QImage allocatePicture(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::size_t lineBytes = ((std::size_t(size.width()) * std::size_t(depth) + 31) / 32) * 4;
    const std::size_t bytes = lineBytes * std::size_t(size.height());
    if (bytes < LargePictureBytes || lineBytes > std::size_t(INT32_MAX))
        return QImage(size, format);

    base::HugePageMemory memory = memoryFor(bytes);
    if (memory.empty()) return QImage(size, format);
    auto* owner = new base::HugePageMemory(std::move(memory));
    QImage picture(reinterpret_cast<uchar*>(owner->data()), size.width(), size.height(),
                   qsizetype(lineBytes), format, releasePicture, owner);
    if (picture.isNull()) releasePicture(owner);
    return picture;
}

PictureMemoryKept::PictureMemoryKept()
{
    if (keptMemory) return;
    kept_ = std::make_unique<base::HugePageMemory>();
    keptMemory = kept_.get();
}

PictureMemoryKept::~PictureMemoryKept()
{
    if (kept_) keptMemory = nullptr;
}

}  // namespace umbravue::imaging
