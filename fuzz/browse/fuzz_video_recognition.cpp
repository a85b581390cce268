// Feeds arbitrary bytes to the rule that tells a video by its first bytes: the ISO media box
// and brands, the EBML header's elements and their variable-length sizes, the RIFF header.
// Whatever the bytes, the rule reads no byte outside them and gives the same answer for the
// first VideoHeadBytes as for the whole input.
#include "browse/VideoRecognition.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace umbravue::browse;
    // A copy of exactly `size` bytes, so the address sanitizer sees a read past its end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const VideoContainer whole = videoContainerOf(bytes);
    const std::span<const std::uint8_t> head =
        std::span(bytes).first(std::min(bytes.size(), VideoHeadBytes));
    if (videoContainerOf(head) != whole) std::abort();
    return 0;
}
