#pragma once
// The photos of a batch worked on by every core the process may use, while the batch goes
// on in the order of its list: jobs are handed in in list order, run on worker threads, and
// each job's outcome (name the file, report a photo passed over, end the run) is told on the
// batch's own thread in the order the jobs were handed in, once it and every job before it
// has ended. So the files get their names, the reports come and a failure ends the run in
// list order, as when one thread did every photo.
//
// At most InFlightMax jobs wait for their outcome at once: each holds an open source and a
// target being written, and a kill leaves at most those targets unfinished. A job that has
// not started when the batch ends early (a failure, an exception) never starts; the jobs
// running then are waited for, and their outcomes are not told, so their targets get no name.
//
// With one usable core there are no workers: every job runs within add(), on the caller's
// thread, and its outcome is told before add() returns.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace umbravue::base {

class OrderedJobs {
public:
    using Work = std::function<void()>;
    // How a job ended: null when it finished, else what it threw. An outcome may throw: the
    // exception leaves add() or finish(), and the jobs after it are dropped with the batch.
    using Outcome = std::function<void(const std::exception_ptr& failure)>;

    // The jobs that may wait for their outcome at once with `workers` workers: one more than
    // the workers, so a worker that ends a job finds the next one waiting.
    static std::size_t inFlightMax(int workers) { return workers <= 1 ? 1 : workers + 1; }

    // The workers of a batch: one per usable core (base::usableCores()); one (none started)
    // while a test counts the bytes written (seams::FailWritesAfter).
    static int workersForBatch();

    // `workers` threads, started here; 1 or less: none, every job runs within add().
    explicit OrderedJobs(int workers);
    // Drops the jobs not started and waits for the running ones, telling no outcome.
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // Hands in a job; tells the outcomes of the jobs at the head that have ended, and waits
    // while InFlightMax jobs wait for theirs.
    void add(Work work, Outcome outcome);
    // Waits for every job handed in and tells every outcome not yet told.
    void finish();

private:
    struct Job {
        Work work;
        Outcome outcome;
        std::exception_ptr failure;
        bool ended = false;
    };
    void serve();
    // Tells outcomes from the head while the head has ended, or while more than `waiting`
    // jobs wait for theirs (waiting for the head then).
    void tell(std::size_t waiting);

    std::mutex mutex_;
    std::condition_variable started_;  // a job to start, or the end
    std::condition_variable ended_;    // a job ended
    std::deque<Job> jobs_;             // handed in, outcome not told; the last notStarted_ wait
    std::size_t notStarted_ = 0;
    std::size_t inFlightMax_ = 1;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace umbravue::base
