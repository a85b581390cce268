// A window's long run on a thread of its own: what reaches the window's thread, in which
// order, and how a run stops.
#include "ui/services/WindowJob.h"
#include "ui/support/WindowRuns.h"

#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace umbravue;
using namespace umbravue::ui;
using umbravue::ui::testing::finishWindowRuns;

namespace {

// A run over `photos` photos as the modules run them: the stop question before each, the
// progress after each.
WindowJob::Work photoRun(int photos, std::shared_ptr<std::atomic<int>> done)
{
    return [photos, done](const base::LoopHooks& hooks) {
        hooks.maximum(photos);
        for (int i = 0; i < photos; ++i) {
            if (hooks.stop()) return;
            ++*done;
            hooks.position(i + 1);
        }
    };
}

TEST(WindowJob, ProgressAndTheEndReachTheWindowsThreadInOrder)
{
    QObject window;
    std::vector<std::string> seen;
    const QThread* windowThread = QThread::currentThread();
    bool everyCallOnTheWindowsThread = true;
    const auto note = [&](std::string what) {
        everyCallOnTheWindowsThread &= QThread::currentThread() == windowThread;
        seen.push_back(std::move(what));
    };
    base::LoopHooks hooks;
    hooks.progressMaximum = [&](std::int64_t m) { note("max " + std::to_string(m)); };
    hooks.progressPosition = [&](std::int64_t p) { note("at " + std::to_string(p)); };
    hooks.stopRequested = [&] {
        note("stop?");
        return false;
    };
    auto done = std::make_shared<std::atomic<int>>(0);
    WindowJob::start(&window, hooks, photoRun(3, done),
                     [&](const std::exception_ptr& error) { note(error ? "error" : "end"); });
    EXPECT_TRUE(seen.empty()) << "start returns before the run has reported anything";
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(seen, (std::vector<std::string>{"max 3", "stop?", "at 1", "stop?", "at 2", "stop?",
                                              "at 3", "end"}));
    EXPECT_TRUE(everyCallOnTheWindowsThread);
}

TEST(WindowJob, AnErrorOfTheRunIsHandedOverWithTheEnd)
{
    QObject window;
    std::string caught;
    WindowJob::start(
        &window, {}, [](const base::LoopHooks&) { throw std::runtime_error("disk gone"); },
        [&](const std::exception_ptr& error) {
            try {
                if (error) std::rethrow_exception(error);
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        });
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(caught, "disk gone");
}

// A stop asked for takes effect before the next photo; one asked for while the window
// answers the stop question (a click on "Закрыть" seen then) counts from the next photo on.
TEST(WindowJob, AStopTakesEffectBetweenPhotos)
{
    struct Case {
        const char* what;
        bool stopWhileAnswering;
        int expectedDone;
    };
    for (const Case c : {Case{"asked while answering the 2nd question", true, 2},
                         Case{"asked from outside after the 2nd question", false, 2}}) {
        QObject window;
        QPointer<WindowJob> job;
        int questions = 0;
        base::LoopHooks hooks;
        hooks.stopRequested = [&] {
            if (++questions == 2) {
                if (c.stopWhileAnswering)
                    job->requestStop();
                else
                    QMetaObject::invokeMethod(
                        &window, [&] { job->requestStop(); }, Qt::QueuedConnection);
            }
            return false;
        };
        auto done = std::make_shared<std::atomic<int>>(0);
        bool ended = false;
        job = WindowJob::start(&window, hooks, photoRun(10, done),
                               [&](const std::exception_ptr&) { ended = true; });
        ASSERT_TRUE(finishWindowRuns()) << c.what;
        EXPECT_TRUE(ended) << c.what;
        // The request from outside may come after the 3rd question was asked: one photo more.
        EXPECT_GE(*done, c.expectedDone) << c.what;
        EXPECT_LE(*done, c.expectedDone + (c.stopWhileAnswering ? 0 : 1)) << c.what;
    }
}

// A window that goes during a run: the run stops at its next photo, nothing reaches the
// window any more, and the job goes on its own.
TEST(WindowJob, AWindowGoneDuringARunStopsIt)
{
    auto window = std::make_unique<QObject>();
    int questions = 0;
    int calls = 0;  // to the window's hooks once it is gone
    base::LoopHooks hooks;
    hooks.stopRequested = [&] {
        if (!window) ++calls;
        if (++questions == 2)
            QMetaObject::invokeMethod(
                window.get(), [&] { window.reset(); }, Qt::QueuedConnection);
        return false;
    };
    hooks.progressPosition = [&](std::int64_t) {
        if (!window) ++calls;
    };
    auto done = std::make_shared<std::atomic<int>>(0);
    bool finished = false;
    const QPointer<WindowJob> job =
        WindowJob::start(window.get(), hooks, photoRun(1000, done),
                         [&](const std::exception_ptr&) { finished = true; });
    ASSERT_TRUE(finishWindowRuns());
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(finished);
    EXPECT_LT(*done, 1000);
    EXPECT_EQ(calls, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(job.isNull()) << "the job goes once its run has ended";
}

}  // namespace
