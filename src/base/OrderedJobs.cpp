#include "base/OrderedJobs.h"

#include "base/SafeOutputFile.h"
#include "base/SpareCores.h"
#include "base/UsableCores.h"
#include "base/Wipe.h"

#include <iterator>
#include <system_error>
#include <utility>

namespace umbravue::base {

int OrderedJobs::workersForBatch()
{
    return seams::writesAreCounted() ? 1 : usableCores();
}

OrderedJobs::OrderedJobs(int workers)
{
    for (int w = 0; w < workers && workers > 1; ++w) {
        try {
            workers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // the workers that did start share the jobs
        }
    }
    inFlightMax_ = inFlightMax(static_cast<int>(workers_.size()));
}

OrderedJobs::~OrderedJobs()
{
    std::deque<Job> dropped;
    {
        std::unique_lock lock(mutex_);
        const auto firstNotStarted = jobs_.end() - static_cast<std::ptrdiff_t>(notStarted_);
        dropped.insert(dropped.end(), std::make_move_iterator(firstNotStarted),
                       std::make_move_iterator(jobs_.end()));
        jobs_.erase(firstNotStarted, jobs_.end());
        notStarted_ = 0;
        ended_.wait(lock, [this] {
            for (const Job& job : jobs_)
                if (!job.ended) return false;
            return true;
        });
        std::move(jobs_.begin(), jobs_.end(), std::back_inserter(dropped));
        jobs_.clear();
        closing_ = true;
    }
    started_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    // `dropped` goes last, on this thread: what the jobs held (unnamed targets) goes with it.
}

void OrderedJobs::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        started_.wait(lock, [this] { return closing_ || notStarted_ > 0; });
        if (closing_) return;
        // References to a deque's elements stay valid while others are added and removed at
        // its ends; this job is removed only once it has ended.
        Job& job = jobs_[jobs_.size() - notStarted_--];
        lock.unlock();
        try {
            const BusyCore busy;
            job.work();
        } catch (...) {
            job.failure = std::current_exception();
        }
        wipeStackBelow();  // the job handled key and photo bytes, a decoder's rows perhaps
        lock.lock();
        job.ended = true;
        ended_.notify_all();
    }
}

void OrderedJobs::add(Work work, Outcome outcome)
{
    if (workers_.empty()) {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;  // what it held goes before its outcome is told, as with workers
        outcome(failure);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(work), std::move(outcome), nullptr, false});
        ++notStarted_;
    }
    started_.notify_one();
    tell(inFlightMax_ - 1);
}

void OrderedJobs::finish()
{
    tell(0);
}

void OrderedJobs::tell(std::size_t waiting)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) return;
        if (!jobs_.front().ended) {
            if (jobs_.size() <= waiting) return;
            ended_.wait(lock, [this] { return jobs_.front().ended; });
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.work = nullptr;
        job.outcome(job.failure);  // may throw: the lock is not held
        lock.lock();
    }
}

}  // namespace umbravue::base
