#pragma once
// How many threads the program's own pools start: one per CPU this thread may run on. The
// machine's core count overstates it under `taskset`, a container's CPU set or a batch
// scheduler, where extra workers only queue for the same CPUs and hold more memory.

namespace umbravue::base {

// The CPUs in the calling thread's affinity set, at least 1; the machine's core count when the
// set cannot be read.
int usableCores();

namespace seams {
// While alive, usableCores() answers `cores` on every thread (the workers too): the seam for tests of work
// spread over several cores on a machine with one, and of one core on a machine with many.
class UsableCoresAre {
public:
    explicit UsableCoresAre(int cores);
    ~UsableCoresAre();
    UsableCoresAre(const UsableCoresAre&) = delete;
    UsableCoresAre& operator=(const UsableCoresAre&) = delete;

private:
    int previous_;
};
}  // namespace seams

}  // namespace umbravue::base
