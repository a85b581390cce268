#include "imaging/ThumbnailPrefetch.h"

#include "../CpuAffinityLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace umbravue::imaging {
namespace {

using namespace std::chrono_literals;

// A thumbnail that tells which position it was loaded for: its width is position + 1.
QImage markedImage(int position)
{
    QImage image(position + 1, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

int positionOf(const LoadedThumbnail& loaded)
{
    return loaded.image.width() - 1;
}

std::string errorText(const LoadedThumbnail& loaded)
{
    try {
        if (loaded.error) std::rethrow_exception(loaded.error);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Later positions often finish first; they still come out in list order, and a failed load
// comes out as its error at its own position.
TEST(ThumbnailPrefetch, HandsOutInListOrderWithErrorsInPlace)
{
    for (const int workers : {1, 2, 4}) {
        ThumbnailPrefetch prefetch(
            3, 40,
            [](int position) {
                // Uneven delays, so neighbours finish out of order.
                std::this_thread::sleep_for(std::chrono::microseconds(position * 7919 % 2000));
                if (position % 7 == 0) throw std::runtime_error("bad " + std::to_string(position));
                return markedImage(position);
            },
            workers);
        for (int position = 3; position < 40; ++position) {
            const LoadedThumbnail loaded = prefetch.take(position);
            if (position % 7 == 0) {
                EXPECT_TRUE(loaded.image.isNull());
                EXPECT_EQ(errorText(loaded), "bad " + std::to_string(position));
            } else {
                EXPECT_FALSE(loaded.error) << position;
                EXPECT_EQ(positionOf(loaded), position) << workers << " workers";
            }
        }
    }
}

// No load starts further ahead of the position taken last than the bound, and no more run at
// once than there are workers, however slowly the sheet takes them.
TEST(ThumbnailPrefetch, LoadsStayWithinTheBoundAhead)
{
    constexpr int Workers = 3;
    constexpr int Ahead = ThumbnailPrefetch::LoadsAheadPerWorker * Workers;
    std::atomic<int> allowedUpTo{Ahead - 1};  // the furthest position a load may start
    std::atomic<int> running{0}, mostRunning{0}, beyondBound{0};
    ThumbnailPrefetch prefetch(
        0, 60,
        [&](int position) {
            const int now = ++running;
            for (int seen = mostRunning;
                 now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
            }
            if (position > allowedUpTo) ++beyondBound;
            std::this_thread::sleep_for(200us);
            --running;
            return markedImage(position);
        },
        Workers);
    for (int position = 0; position < 60; ++position) {
        allowedUpTo = position + Ahead;  // before take(position) lets more loads start
        EXPECT_EQ(positionOf(prefetch.take(position)), position);
        std::this_thread::sleep_for(1ms);  // the sheet draws; the workers run ahead meanwhile
    }
    EXPECT_EQ(beyondBound, 0);
    EXPECT_LE(mostRunning, Workers);
}

// One worker per CPU the preview may run on (as under `taskset -c 0,1`), not per core of
// the machine: more would only queue for the same CPUs, each with a photo in memory.
TEST(ThumbnailPrefetch, StartsOneWorkerPerCpuItMayRunOn)
{
    const cpu_test::CpuAffinityLimit limited(2);
    std::atomic<int> running{0}, mostRunning{0};
    {
        ThumbnailPrefetch prefetch(0, 40, [&](int position) {
            const int now = ++running;
            for (int seen = mostRunning;
                 now > seen && !mostRunning.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(2ms);  // asleep, so that more workers would overlap
            --running;
            return markedImage(position);
        });
        for (int position = 0; position < 40; ++position) prefetch.take(position);
    }
    EXPECT_LE(mostRunning, limited.cpus());
}

// Positions the sheet skips are dropped; a later position still comes.
TEST(ThumbnailPrefetch, SkippedPositionsAreDropped)
{
    ThumbnailPrefetch prefetch(0, 100, markedImage, 2);
    EXPECT_EQ(positionOf(prefetch.take(0)), 0);
    EXPECT_EQ(positionOf(prefetch.take(3)), 3);
    EXPECT_EQ(positionOf(prefetch.take(50)), 50);
    EXPECT_EQ(positionOf(prefetch.take(51)), 51);
    EXPECT_THROW(prefetch.take(51), std::out_of_range);  // not after the one taken last
    EXPECT_THROW(prefetch.take(100), std::out_of_range);
}

TEST(ThumbnailPrefetch, ListsOfOneAndNone)
{
    ThumbnailPrefetch one(9, 10, markedImage);  // one worker per core, but only one photo
    EXPECT_EQ(positionOf(one.take(9)), 9);
    EXPECT_THROW(one.take(10), std::out_of_range);

    std::atomic<int> loads{0};
    {
        ThumbnailPrefetch none(4, 4, [&](int position) {
            ++loads;
            return markedImage(position);
        });
        EXPECT_THROW(none.take(4), std::out_of_range);
    }
    EXPECT_EQ(loads, 0);
}

// Closing the preview mid-build: the destructor starts no further load and waits only for
// the ones already running, not for the rest of the list.
TEST(ThumbnailPrefetch, DestructionStopsWithLoadsInFlight)
{
    constexpr int Workers = 2;
    std::atomic<int> started{0}, finished{0};
    std::atomic<bool> release{false};
    auto load = [&](int position) {
        ++started;
        while (!release) std::this_thread::sleep_for(100us);
        ++finished;
        return markedImage(position);
    };
    {
        auto prefetch = std::make_unique<ThumbnailPrefetch>(0, 1000, load, Workers);
        while (started < Workers) std::this_thread::sleep_for(100us);
        std::thread releaser([&] {
            std::this_thread::sleep_for(20ms);
            release = true;
        });
        prefetch.reset();  // both workers are inside a load until the releaser lets them go
        releaser.join();
    }
    EXPECT_EQ(started, Workers);
    EXPECT_EQ(finished, Workers);
}

// The window never waits: tryTake gives nothing while the position's load runs, each finished
// load is announced once its thumbnail can be taken, and a later position finishing first
// does not let the sheet skip ahead.
TEST(ThumbnailPrefetch, TryTakeNeverWaitsAndFinishedLoadsAreAnnounced)
{
    std::atomic<bool> releaseFirst{false};
    std::atomic<int> announced{0};
    ThumbnailPrefetch prefetch(
        0, 2,
        [&](int position) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (position == 0 && !releaseFirst && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            return markedImage(position);
        },
        2, [&] { ++announced; });
    const auto waitForAnnouncements = [&](int count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (announced < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return announced.load();
    };

    ASSERT_EQ(waitForAnnouncements(1), 1);  // position 1, while position 0 is held
    EXPECT_FALSE(prefetch.tryTake(0).has_value());
    releaseFirst = true;
    ASSERT_EQ(waitForAnnouncements(2), 2);
    const std::optional<LoadedThumbnail> first = prefetch.tryTake(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(positionOf(*first), 0);
    const std::optional<LoadedThumbnail> second = prefetch.tryTake(1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(positionOf(*second), 1);
    EXPECT_THROW(prefetch.tryTake(1), std::out_of_range);
}

}  // namespace
}  // namespace umbravue::imaging
