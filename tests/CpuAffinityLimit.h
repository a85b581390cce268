#pragma once
// Tests of the thread counts run as under `taskset`: the calling thread, and the threads it
// starts, may run on fewer CPUs than the machine has.
#include <sched.h>

#include <stdexcept>

namespace umbravue::cpu_test {

// While alive, the calling thread may run only on the first `count` CPUs of the set it had
// (fewer when it had fewer); that set comes back when it ends.
class CpuAffinityLimit {
public:
    explicit CpuAffinityLimit(int count)
    {
        CPU_ZERO(&previous_);
        if (::sched_getaffinity(0, sizeof previous_, &previous_) != 0)
            throw std::runtime_error("the thread's CPU set cannot be read");
        cpu_set_t limited;
        CPU_ZERO(&limited);
        for (int cpu = 0; cpu < CPU_SETSIZE && cpus_ < count; ++cpu) {
            if (!CPU_ISSET(cpu, &previous_)) continue;
            CPU_SET(cpu, &limited);
            ++cpus_;
        }
        if (::sched_setaffinity(0, sizeof limited, &limited) != 0)
            throw std::runtime_error("the thread's CPU set cannot be limited");
    }
    ~CpuAffinityLimit() { ::sched_setaffinity(0, sizeof previous_, &previous_); }
    CpuAffinityLimit(const CpuAffinityLimit&) = delete;
    CpuAffinityLimit& operator=(const CpuAffinityLimit&) = delete;

    int cpus() const { return cpus_; }  // the CPUs the thread may run on now

private:
    cpu_set_t previous_;
    int cpus_ = 0;
};

}  // namespace umbravue::cpu_test
