#include "base/UsableCores.h"

#include "../CpuAffinityLimit.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace umbravue::base {
namespace {

int cpusInAffinitySet()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// As under `taskset -c 0` and `taskset -c 0,1`: the count follows the CPUs the thread may run
// on, not the machine's cores, and comes back with the full set.
TEST(UsableCores, AreTheCpusTheThreadMayRunOn)
{
    const int all = cpusInAffinitySet();
    ASSERT_GT(all, 0);
    EXPECT_EQ(usableCores(), all);
    for (const int limit : {1, 2}) {
        const cpu_test::CpuAffinityLimit limited(limit);
        EXPECT_EQ(usableCores(), limited.cpus()) << limit;
        EXPECT_LE(usableCores(), limit);
    }
    EXPECT_EQ(usableCores(), all);
}

}  // namespace
}  // namespace umbravue::base
