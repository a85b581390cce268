#pragma once
// Memory for one large working buffer: a decoded picture, a photo's DCT blocks. Touching tens
// of megabytes of fresh memory 4 KiB page by page costs as much as the work done in it, so
// the buffer is mapped on its own, aligned to and advised for huge pages (2 MiB) where the
// system offers them, and given back to the system as a whole when it goes. Fresh pages read
// as zero.
#include <cstddef>

namespace umbravue::base {

class HugePageMemory {
public:
    HugePageMemory() = default;
    // bytes of zeroed memory; empty when the system has none to give.
    explicit HugePageMemory(std::size_t bytes) noexcept;
    ~HugePageMemory();
    HugePageMemory(HugePageMemory&& other) noexcept;
    HugePageMemory& operator=(HugePageMemory&& other) noexcept;
    HugePageMemory(const HugePageMemory&) = delete;
    HugePageMemory& operator=(const HugePageMemory&) = delete;

    bool empty() const noexcept { return data_ == nullptr; }
    std::byte* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;

    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace umbravue::base
