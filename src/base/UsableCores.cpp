#include "base/UsableCores.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

namespace umbravue::base {
namespace {

// The kernel refuses a set smaller than its own CPU mask with EINVAL: the set grows until it
// fits. The limit only stops a kernel that keeps refusing.
constexpr int LargestCpuCount = 1 << 16;

std::atomic<int> coresGiven{0};  // the test seam's answer, for every thread; 0 without it

struct CpuSetFree {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

int affinityCount()
{
    for (int cpus = 1024; cpus <= LargestCpuCount; cpus *= 2) {
        const std::unique_ptr<cpu_set_t, CpuSetFree> set(CPU_ALLOC(cpus));
        if (!set) return 0;
        const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, set.get());
        if (::sched_getaffinity(0, bytes, set.get()) == 0) return CPU_COUNT_S(bytes, set.get());
        if (errno != EINVAL) return 0;
    }
    return 0;
}

}  // namespace

int usableCores()
{
    if (coresGiven > 0) return coresGiven;
    const int allowed = affinityCount();
    if (allowed > 0) return allowed;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace seams {
UsableCoresAre::UsableCoresAre(int cores) : previous_(coresGiven)
{
    coresGiven = cores;
}
UsableCoresAre::~UsableCoresAre()
{
    coresGiven = previous_;
}
}  // namespace seams

}  // namespace umbravue::base
