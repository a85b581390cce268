#include "tools/AllFilesRun.h"

#include "browse/VideoRecognition.h"
#include "fileops/FileCommands.h"
#include "fileops/FileMessages.h"
#include "fileops/TargetRules.h"
#include "imaging/LargePicture.h"
#include "tools/ToolsLog.h"

#include "base/UsableCores.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace umbravue::tools {

namespace {

// One photo on its way: its position and its work, or why it was passed over (nothing for
// a photo the tool does not take on). A photo whose file is gone does not advance the progress.
struct Pending {
    int position;
    std::filesystem::path source;
    std::optional<std::future<FileResult>> result;
    std::optional<PassReason> passed;
    bool advances = true;
};

FileResult guarded(const WorkOnFile& work, const std::filesystem::path& source,
                   const std::filesystem::path& target)
{
    try {
        return work(source, target);
    } catch (const std::exception& error) {
        return FileResult::failed(QString::fromStdString(fileops::errorText(error)));
    } catch (...) {
        qCWarning(toolsLog) << "a photo of the run failed with an error of unknown kind";
        return FileResult::failed(QStringLiteral("неизвестная ошибка"));
    }
}

// The run's worker threads, started as the first photos need them and living to the end of
// the run, so each keeps the memory of its last picture for its next photo. Every work handed
// in runs, the last ones while the pool ends.
class Workers {
public:
    explicit Workers(int count) : count_(count) {}
    ~Workers()
    {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    std::future<FileResult> run(std::packaged_task<FileResult()> work)
    {
        std::future<FileResult> result = work.get_future();
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            if (int(threads_.size()) < count_) threads_.emplace_back([this] { serve(); });
        }
        workAvailable_.notify_one();
        return result;
    }

private:
    void serve()
    {
        const imaging::PictureMemoryKept kept;
        std::unique_lock lock(mutex_);
        for (;;) {
            workAvailable_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            std::packaged_task<FileResult()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    const int count_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::deque<std::packaged_task<FileResult()>> queue_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

class Runner {
public:
    Runner(const WorkOnFile& work, const base::LoopHooks& hooks, int workers)
        : work_(work), hooks_(hooks), workers_(workers < 1 ? 1 : workers)
    {
    }

    // A photo the tool does not take on (no output name for it): not told.
    void leaveOut(int position) { pending_.push_back({position, {}, std::nullopt, std::nullopt}); }

    void passOver(int position, const std::filesystem::path& source, PassReason why)
    {
        pending_.push_back({position, source, std::nullopt, why, why != PassReason::FileGone});
    }

    void start(int position, const std::filesystem::path& source,
               const std::filesystem::path& target)
    {
        while (busy() >= workers_) finishOldest();
        pending_.push_back({position, source, launch(source, target), std::nullopt});
    }

    // Takes in every result still on its way (after the last photo or a stop).
    RunReport finish(bool stopped)
    {
        while (!pending_.empty()) finishOldest();
        report_.stopped = stopped;
        return std::move(report_);
    }

    // Results come back in list order; passed-over photos in front advance the progress only.
    void settleReady()
    {
        while (!pending_.empty() && !pending_.front().result) finishOldest();
    }

private:
    // With one worker the work runs right here, on the calling thread, as a plain loop would.
    std::future<FileResult> launch(const std::filesystem::path& source,
                                   const std::filesystem::path& target)
    {
        if (workers_ > 1)
            return pool_.run(std::packaged_task<FileResult()>(
                [this, source, target] { return guarded(work_, source, target); }));
        std::promise<FileResult> done;
        done.set_value(guarded(work_, source, target));
        return done.get_future();
    }

    int busy() const
    {
        int count = 0;
        for (const Pending& p : pending_)
            if (p.result) ++count;
        return count;
    }

    void finishOldest()
    {
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        if (next.result) {
            next.result->wait();
            FileResult result = next.result->get();
            if (result.kind == FileResult::Kind::Written)
                ++report_.written;
            else if (result.kind == FileResult::Kind::Failed)
                report_.failures.push_back({next.source, std::move(result.reason)});
            else
                next.passed = result.passReason;
        }
        if (next.passed) report_.passedOver.push_back({next.source, *next.passed});
        if (next.advances) hooks_.position(next.position);
    }

    const WorkOnFile& work_;
    const base::LoopHooks& hooks_;
    int workers_;
    // Declared after what its works read, so it ends (and waits for them) first.
    Workers pool_{workers_};
    std::deque<Pending> pending_;
    RunReport report_;
};

}  // namespace

int encodingWorkers()
{
    return base::usableCores();
}

RunReport runAllFiles(const browse::PhotoList& list, const NameOutput& nameOutput,
                      const WorkOnFile& work, const base::LoopHooks& hooks, int workers,
                      VideoRule videos)
{
    hooks.maximum(list.last() < 0 ? 0 : list.last());
    const imaging::PictureMemoryKept kept;  // for the work done on this thread (one worker)
    Runner runner(work, hooks, workers);
    std::set<std::filesystem::path> given;  // outputs named in this run, written or on the way
    bool stopped = false;
    for (int i = 0; i <= list.last(); ++i) {
        if (hooks.stop()) {
            stopped = true;
            break;
        }
        const std::filesystem::path source = list.pathAt(i);
        std::optional<std::filesystem::path> target;
        if (!fileops::photoFileExists(source)) {
            runner.passOver(i, source, PassReason::FileGone);
        } else if (browse::isVideoFile(source)) {
            if (videos == VideoRule::PassOver)
                runner.passOver(i, source, PassReason::Video);
            else
                runner.leaveOut(i);
        } else if (target = nameOutput(source); !target) {
            runner.leaveOut(i);
        } else if (given.contains(*target) || fileops::entryExists(*target)) {
            runner.passOver(i, source, PassReason::NameTaken);
        } else {
            given.insert(*target);
            runner.start(i, source, *target);
        }
        runner.settleReady();
    }
    const RunReport report = runner.finish(stopped);
    qCInfo(toolsLog) << "all-photos run ended:" << report.written << "written,"
                     << report.failures.size() << "failed," << report.passedOver.size()
                     << "passed over" << (report.stopped ? "(stopped)" : "");
    return report;
}

}  // namespace umbravue::tools
