#include "fileops/ScreenPhotoLoader.h"

#include "base/UsableCores.h"
#include "base/Wipe.h"
#include "imaging/SmoothScaling.h"

#include <QMetaObject>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace umbravue::fileops {

namespace {

std::atomic_int busyReads{0};
std::atomic_bool onCallingThread{false};

// What the file is now: a picture read from it is shown only while this has not changed, so
// a photo replaced, turned or removed behind the viewer's back is read again.
struct FileStamp {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {true, std::int64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            std::uint64_t(status.st_ino)};
}

std::int64_t bytesOf(QSize size)
{
    return std::int64_t(std::max(size.width(), 0)) * std::max(size.height(), 0) * 4;
}

// Counts itself among the busy reads for as long as it lives.
struct BusyMark {
    BusyMark() { ++busyReads; }
    ~BusyMark() { --busyReads; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
};

struct Job {
    std::string path;
    QSize box;
    FileStamp stamp;
    std::function<QSize(QSize)> drawnSize;  // set for a read ahead
    std::atomic_bool stop{false};
    BusyMark busy;
};

struct Held {
    std::string path;
    QSize box;  // the one it was read for
    FileStamp stamp;
    ScreenPhoto photo;
    std::int64_t bytes = 0;
};

}  // namespace

struct ScreenPhotoLoader::Core : std::enable_shared_from_this<Core> {
    Core(QObject* context, Read read, Deliver deliver)
        : context(context), read(std::move(read)), deliver(std::move(deliver))
    {
    }

    // On the window's thread.
    void show(const std::string& path, QSize box, Landed landed);
    void planAhead(PhotosAheadPlan next);
    void dropAll();
    void land(const std::shared_ptr<Job>& job, ScreenPhoto photo);
    void refill();
    void forgetShown();
    void cancel(const std::shared_ptr<Job>& job);
    bool planned(const std::string& path) const;
    std::int64_t heldBytes() const;
    std::shared_ptr<Job> inFlightFor(const std::string& path) const;

    // On the workers.
    void work();
    ScreenPhoto readFor(Job& job);

    const QPointer<QObject> context;
    const Read read;
    const Deliver deliver;

    // The window's thread only.
    std::vector<std::shared_ptr<Job>> inFlight;  // queued or running, not landed
    std::shared_ptr<Job> shownJob;               // the read whose result is to be shown
    Landed shownLanded;
    std::vector<Held> held;
    PhotosAheadPlan plan;

    std::atomic_int reads{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;  // with mutex; the shown read first
    bool quitting = false;                   // with mutex
    std::vector<std::thread> workers;
};

ScreenPhotoLoader::ScreenPhotoLoader(QObject* context, Read read, Deliver deliver, int workers)
    : core_(std::make_shared<Core>(context, std::move(read), std::move(deliver)))
{
    const int count = std::max(1, std::min(workers, base::usableCores()));
    for (int i = 0; i < count; ++i)
        core_->workers.emplace_back([core = core_.get()] {
            core->work();
            base::wipeStackBelow();  // work()'s own frame too, before the stack is reused
        });
}

ScreenPhotoLoader::~ScreenPhotoLoader()
{
    core_->dropAll();
    {
        const std::lock_guard lock(core_->mutex);
        core_->quitting = true;
    }
    core_->wake.notify_all();
    for (std::thread& worker : core_->workers) worker.join();
}

void ScreenPhotoLoader::show(const std::string& path, QSize box, Landed landed)
{
    core_->show(path, box, std::move(landed));
}

void ScreenPhotoLoader::forgetShown()
{
    core_->forgetShown();
}

void ScreenPhotoLoader::planAhead(PhotosAheadPlan plan)
{
    core_->planAhead(std::move(plan));
}

void ScreenPhotoLoader::dropAll()
{
    core_->dropAll();
}

int ScreenPhotoLoader::reads() const
{
    return core_->reads;
}

std::int64_t ScreenPhotoLoader::bytesAhead() const
{
    return core_->heldBytes();
}

std::int64_t ScreenPhotoLoader::budgetBytes() const
{
    return BudgetInPictures * bytesOf(core_->plan.box);
}

int ScreenPhotoLoader::picturesAhead() const
{
    return int(core_->held.size());
}

int ScreenPhotoLoader::busy()
{
    return busyReads;
}

void ScreenPhotoLoader::readOnCallingThread(bool onCaller)
{
    onCallingThread = onCaller;
}

bool ScreenPhotoLoader::readsOnCallingThread()
{
    return onCallingThread;
}

void ScreenPhotoLoader::Core::show(const std::string& path, QSize box, Landed landed)
{
    forgetShown();
    const FileStamp stamp = stampOf(path);
    const auto ahead = std::find_if(held.begin(), held.end(), [&](const Held& picture) {
        return picture.path == path && picture.stamp == stamp;
    });
    if (ahead != held.end()) {
        ScreenPhoto photo = std::move(ahead->photo);
        held.erase(ahead);
        // On screen now, no longer ahead: not to be read again for the plan.
        std::erase(plan.paths, path);
        landed(std::move(photo));
        refill();
        return;
    }
    if (onCallingThread) {
        ++reads;
        const std::atomic_bool never{false};
        landed(read(path, box, never));
        return;
    }
    shownLanded = std::move(landed);
    if (auto running = inFlightFor(path); running && running->stamp == stamp) {
        // Already on its way ahead: that read is the one shown, first in the queue if it waits.
        shownJob = running;
        const std::lock_guard lock(mutex);
        if (const auto queued = std::find(queue.begin(), queue.end(), running);
            queued != queue.end()) {
            queue.erase(queued);
            queue.push_front(running);
        }
        return;
    }
    auto job = std::make_shared<Job>();
    job->path = path;
    job->box = box;
    job->stamp = stamp;
    shownJob = job;
    inFlight.push_back(job);
    {
        const std::lock_guard lock(mutex);
        queue.push_front(job);
    }
    wake.notify_one();
}

// The photo asked for before is no longer wanted on screen; its read goes on only while a
// picture ahead is still wanted of it.
void ScreenPhotoLoader::Core::forgetShown()
{
    if (shownJob && !planned(shownJob->path)) cancel(shownJob);
    shownJob.reset();
    shownLanded = {};
}

void ScreenPhotoLoader::Core::planAhead(PhotosAheadPlan next)
{
    plan = std::move(next);
    std::erase_if(held, [this](const Held& picture) {
        return !planned(picture.path) || picture.box != plan.box;
    });
    const std::vector<std::shared_ptr<Job>> jobs = inFlight;
    for (const std::shared_ptr<Job>& job : jobs)
        if (job != shownJob && (!planned(job->path) || job->box != plan.box)) cancel(job);
    refill();
}

void ScreenPhotoLoader::Core::dropAll()
{
    plan = {};
    held.clear();
    shownJob.reset();
    shownLanded = {};
    const std::vector<std::shared_ptr<Job>> jobs = inFlight;
    for (const std::shared_ptr<Job>& job : jobs) cancel(job);
}

void ScreenPhotoLoader::Core::cancel(const std::shared_ptr<Job>& job)
{
    job->stop = true;
    std::erase(inFlight, job);
    const std::lock_guard lock(mutex);
    std::erase(queue, job);
}

bool ScreenPhotoLoader::Core::planned(const std::string& path) const
{
    return std::find(plan.paths.begin(), plan.paths.end(), path) != plan.paths.end();
}

std::int64_t ScreenPhotoLoader::Core::heldBytes() const
{
    std::int64_t bytes = 0;
    for (const Held& picture : held) bytes += picture.bytes;
    return bytes;
}

std::shared_ptr<Job> ScreenPhotoLoader::Core::inFlightFor(const std::string& path) const
{
    const auto found =
        std::find_if(inFlight.begin(), inFlight.end(),
                     [&](const std::shared_ptr<Job>& job) { return job->path == path; });
    return found == inFlight.end() ? nullptr : *found;
}

// Starts reads ahead in the plan's order while the budget has room for one more picture of
// the whole photo area (a picture ahead is never larger).
void ScreenPhotoLoader::Core::refill()
{
    if (onCallingThread || !plan.drawnSize) return;
    const std::int64_t budget = BudgetInPictures * bytesOf(plan.box);
    for (const std::string& path : plan.paths) {
        const bool there = std::any_of(held.begin(), held.end(),
                                       [&](const Held& picture) { return picture.path == path; });
        if (there || inFlightFor(path)) continue;
        const auto readsAhead =
            std::count_if(inFlight.begin(), inFlight.end(),
                          [this](const std::shared_ptr<Job>& job) { return job != shownJob; });
        if (heldBytes() + (readsAhead + 1) * bytesOf(plan.box) > budget) return;
        auto job = std::make_shared<Job>();
        job->path = path;
        job->box = plan.box;
        job->stamp = stampOf(path);
        job->drawnSize = plan.drawnSize;
        inFlight.push_back(job);
        {
            const std::lock_guard lock(mutex);
            queue.push_back(job);
        }
        wake.notify_one();
    }
}

void ScreenPhotoLoader::Core::land(const std::shared_ptr<Job>& job, ScreenPhoto photo)
{
    if (std::find(inFlight.begin(), inFlight.end(), job) == inFlight.end()) return;  // dropped
    std::erase(inFlight, job);
    if (job == shownJob) {
        shownJob.reset();
        const Landed landed = std::exchange(shownLanded, {});
        deliver([&] { landed(std::move(photo)); });
    } else if (!photo.error && planned(job->path)) {
        const std::int64_t bytes = photo.decoded.image.sizeInBytes();
        if (heldBytes() + bytes <= BudgetInPictures * bytesOf(plan.box))
            held.push_back({job->path, job->box, job->stamp, std::move(photo), bytes});
    }
    refill();
}

void ScreenPhotoLoader::Core::work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return quitting || !queue.empty(); });
            if (quitting) return;
            job = queue.front();
            queue.pop_front();
        }
        ScreenPhoto photo = readFor(*job);
        // A parked worker keeps its stack: the decoder's rows and the photo's bytes go now.
        base::wipeStackBelow();
        if (job->stop) continue;
        QMetaObject::invokeMethod(
            context.data(),
            [core = weak_from_this(), job, photo = std::move(photo)]() mutable {
                if (const auto alive = core.lock()) alive->land(job, std::move(photo));
            },
            Qt::QueuedConnection);
    }
}

ScreenPhoto ScreenPhotoLoader::Core::readFor(Job& job)
{
    ++reads;
    ScreenPhoto photo = read(job.path, job.box, job.stop);
    if (job.stop || !job.drawnSize || !photo.decoded.ok()) return photo;
    // Shrunk here to the size it is drawn at, so drawing it costs the window nothing. A picture
    // drawn larger than decoded is enlarged as it is drawn: held ahead, it stays within the box.
    const QSize drawn = job.drawnSize(photo.decoded.fullSize);
    const QSize decoded = photo.decoded.image.size();
    if (drawn.isValid() && drawn != decoded && drawn.width() <= decoded.width() &&
        drawn.height() <= decoded.height())
        photo.decoded.image = imaging::smoothlyScaled(photo.decoded.image, drawn);
    return photo;
}

}  // namespace umbravue::fileops
