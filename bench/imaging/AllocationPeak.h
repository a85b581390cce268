#pragma once
// Peak heap use of a stretch of code: this program replaces malloc and friends with counting
// wrappers around glibc's own allocator, so allocations made inside Qt and libjpeg count too,
// and counts anonymous pages mapped with mmap directly (the wiping buffers of decrypted photos).
#include <cstdint>

namespace umbravue::bench {

void startPeakTracking();            // zero the count at the current heap use
std::int64_t peakBytesSinceStart();  // highest heap use above that point since then

}  // namespace umbravue::bench
