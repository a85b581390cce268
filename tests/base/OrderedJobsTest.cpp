#include "base/OrderedJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace umbravue::base {
namespace {

// Jobs that end out of turn: with several workers, job 0 ends only once job 1 has.
struct OutOfTurn {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> ended;
    std::atomic<int> inFlight{0};  // started, outcome not yet told
    int inFlightMost = 0;

    OrderedJobs::Work job(int i, bool severalWorkers)
    {
        return [this, i, severalWorkers] {
            const int now = ++inFlight;
            std::unique_lock lock(mutex);
            inFlightMost = std::max(inFlightMost, now);
            if (i == 0 && severalWorkers)
                changed.wait(lock, [this] {
                    return std::find(ended.begin(), ended.end(), 1) != ended.end();
                });
            ended.push_back(i);
            changed.notify_all();
        };
    }
};

TEST(OrderedJobs, OutcomesComeInTheOrderOfTheJobsWhateverOrderTheyEndIn)
{
    for (const int workers : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        OutOfTurn jobs;
        std::vector<int> told;
        {
            OrderedJobs ordered(workers);
            for (int i = 0; i < 30; ++i)
                ordered.add(jobs.job(i, workers > 1), [&, i](const std::exception_ptr& failure) {
                    EXPECT_FALSE(failure);
                    --jobs.inFlight;
                    told.push_back(i);
                });
            ordered.finish();
        }
        std::vector<int> all(30);
        for (int i = 0; i < 30; ++i) all[std::size_t(i)] = i;
        EXPECT_EQ(told, all);
        ASSERT_EQ(jobs.ended.size(), 30u);
        if (workers > 1) EXPECT_EQ(jobs.ended.front(), 1);  // the jobs did run at once
        EXPECT_LE(std::size_t(jobs.inFlightMost), OrderedJobs::inFlightMax(workers));
    }
}

// A job's exception reaches its outcome; an outcome that throws ends the batch there: the
// jobs after it are never told, and no job runs once the jobs are gone.
TEST(OrderedJobs, AnOutcomeThatThrowsEndsTheBatchWithNoLaterOutcomeTold)
{
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::vector<int> told;
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        bool failureSeen = false;
        bool thrown = false;
        try {
            OrderedJobs ordered(workers);
            for (int i = 0; i < 40; ++i)
                ordered.add(
                    [&, i] {
                        ++started;
                        ++running;
                        if (i == 3) {
                            --running;
                            throw std::runtime_error("unreadable");
                        }
                        --running;
                    },
                    [&, i](const std::exception_ptr& failure) {
                        told.push_back(i);
                        if (!failure) return;
                        failureSeen = i == 3;
                        std::rethrow_exception(failure);
                    });
            ordered.finish();
        } catch (const std::runtime_error&) {
            thrown = true;
            EXPECT_EQ(running.load(), 0);
        }
        EXPECT_TRUE(thrown);
        EXPECT_TRUE(failureSeen);
        EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3}));
        // Jobs past the failing one were at most the ones in flight with it.
        EXPECT_LE(std::size_t(started.load()), 4 + OrderedJobs::inFlightMax(workers));
    }
}

}  // namespace
}  // namespace umbravue::base
