#pragma once
// The parts of one large piece of work (the chunks of a photo of gigabytes) spread over the
// cores that the program's other workers leave free. A batch of many photos keeps every
// core busy with a photo of its own (OrderedJobs), so a large photo among them gets no more
// threads than the cores allow; a photo worked on alone gets every core.
#include <cstdint>
#include <functional>

namespace umbravue::base {

// Counts the calling thread as busy on a core while it lives: a worker of a batch.
class BusyCore {
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;
};

// Every part from 0 to parts - 1 handed to a participant: the calling thread and one helper
// thread per spare core (usableCores() less the busy ones, the caller counted among them),
// started for the call. Each participant makes its worker once (its own buffers) and takes
// the parts in turn, so a helper that is slow to start or preempted holds up at most the part
// it has. Returns once every part is done; the first exception a worker throws is rethrown,
// and no part is started after it.
using PartWorker = std::function<void(std::uint64_t part)>;
void forEachPartOnSpareCores(std::uint64_t parts, const std::function<PartWorker()>& makeWorker);

}  // namespace umbravue::base
