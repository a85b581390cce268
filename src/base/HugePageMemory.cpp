/*
 * Maps a private anonymous region with room to spare and hands out an aligned part of it. The
 * object owns the whole mapping, moves pass it on and leave the source empty, and a failed mapping
 * shows as an empty object instead of an exception.
 */
#include "base/HugePageMemory.h"

#include <cstdint>
#include <utility>

#include <sys/mman.h>

namespace umbravue::base {

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

HugePageMemory::HugePageMemory(std::size_t bytes) noexcept
{
    // The upper limit keeps the rounding below from wrapping around.
    if (bytes == 0 || bytes > SIZE_MAX - 2 * HugePage) return;
    // One huge page more than needed, so the buffer can start on a huge-page boundary.
    const std::size_t length = (bytes + HugePage - 1) / HugePage * HugePage + HugePage;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    // For 3 MiB the mapping is 6 MiB long; if it starts at 3 MiB, the data starts at 4 MiB and
    // ends at 7, within the mapping's end at 9.
    auto* aligned = reinterpret_cast<std::byte*>((address + HugePage - 1) / HugePage * HugePage);
    madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all still works
    // Kept apart from data_, since munmap needs the original start and length.
    mapping_ = start;
    mappingLength_ = length;
    data_ = aligned;
    size_ = bytes;
}

HugePageMemory::~HugePageMemory()
{
    release();
}

HugePageMemory::HugePageMemory(HugePageMemory&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingLength_(std::exchange(other.mappingLength_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

HugePageMemory& HugePageMemory::operator=(HugePageMemory&& other) noexcept
{
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingLength_ = std::exchange(other.mappingLength_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void HugePageMemory::release() noexcept
{
    if (mapping_) munmap(mapping_, mappingLength_);
    mapping_ = nullptr;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace umbravue::base
