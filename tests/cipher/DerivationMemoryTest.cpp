// A session that has read one sealed photo must not keep the memory its key derivation
// worked in: 128 MiB at the default cost, far more than the photo on screen needs.
#include "cipher/SealedKeyRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace umbravue::cipher {
namespace {

std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// VmHWM, the most this process has held resident since it was last reset.
std::int64_t peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    std::int64_t kB = 0;
    while (status >> word)
        if (word == "VmHWM:" && status >> kB) break;
    return kB * 1024;
}

// Writing 5 to clear_refs starts the peak afresh (false where the system does not let it).
bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    return bool(clear);
}

TEST(DerivationMemory, IsGivenBackOnceTheKeyIsDerived)
{
    SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"код"));
    const std::int64_t derivationBytes = std::int64_t{DefaultSealedParams.memoryKiB} * 1024;
    const bool peakTracked = resetPeakResident();
    const std::int64_t before = residentBytes();
    // On a thread of its own, as the windows derive it, and then once more on this one.
    std::thread([&] { ring.keysFor(SealedSalt{}, DefaultSealedParams); }).join();
    ring.keysFor(SealedSalt{1}, DefaultSealedParams);
    const std::int64_t after = residentBytes();
    if (peakTracked)  // the derivations did hold their memory while they ran
        EXPECT_GE(peakResidentBytes() - before, derivationBytes * 3 / 4);
    EXPECT_LT(after - before, derivationBytes / 4)
        << "resident before " << before << " bytes, after " << after;
}

}  // namespace
}  // namespace umbravue::cipher
