#include "ui/services/WindowJob.h"

#include "base/Wipe.h"

#include <QCoreApplication>

#include <atomic>

namespace umbravue::ui {

namespace {

std::atomic<int> runningJobs{0};

}  // namespace

QPointer<WindowJob> WindowJob::start(QObject* context, base::LoopHooks window, Work work,
                                     Finish finish)
{
    auto* job = new WindowJob(context, std::move(window), std::move(finish));
    ++runningJobs;
    job->thread_ = std::thread([job, work = std::move(work)] {
        job->run(work);
        base::wipeStackBelow();  // the photos and keys the job handled
    });
    return job;
}

int WindowJob::running()
{
    return runningJobs;
}

WindowJob::WindowJob(QObject* context, base::LoopHooks window, Finish finish)
    : context_(context), window_(std::move(window)), finish_(std::move(finish))
{
    if (context) connect(context, &QObject::destroyed, this, &WindowJob::requestStop);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WindowJob::abandon);
}

WindowJob::~WindowJob()
{
    // Only reached once the thread has handed over its end, or when the program quits.
    abandon();
}

void WindowJob::requestStop()
{
    const std::lock_guard lock(mutex_);
    stopRequested_ = true;
}

void WindowJob::abandon()
{
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    answered_.notify_all();
    // The lock is released before the join: a worker waking from its wait must take mutex_ again,
    // and holding it here would block both threads for good.
    if (thread_.joinable()) thread_.join();
}

void WindowJob::run(const Work& work)
{
    base::LoopHooks hooks;
    hooks.stopRequested = [this] { return askStop(); };
    hooks.progressMaximum = [this](std::int64_t maximum) {
        QMetaObject::invokeMethod(
            this,
            [this, maximum] {
                if (context_) window_.maximum(maximum);
            },
            Qt::QueuedConnection);
    };
    hooks.progressPosition = [this](std::int64_t position) {
        QMetaObject::invokeMethod(
            this,
            [this, position] {
                if (context_) window_.position(position);
            },
            Qt::QueuedConnection);
    };
    std::exception_ptr error;
    try {
        work(hooks);
    } catch (...) {
        // An exception that left the thread function would terminate the program.
        error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this, error] { end(error); }, Qt::QueuedConnection);
}

bool WindowJob::askStop()
{
    std::unique_lock lock(mutex_);
    if (stopRequested_ || abandoned_) return true;
    asking_ = true;
    QMetaObject::invokeMethod(
        this, [this] { answerStop(); }, Qt::QueuedConnection);
    // The abandoned_ half lets the worker leave when the window's thread sits in the join and can
    // no longer run answerStop.
    answered_.wait(lock, [this] { return !asking_ || abandoned_; });
    return answer_ || abandoned_;
}

void WindowJob::answerStop()
{
    // Asked without the lock held: the window's answer may run code that asks this job to
    // stop (a click on "Закрыть").
    const bool windowSaysStop = !context_ || window_.stop();
    {
        const std::lock_guard lock(mutex_);
        // A stop asked for while answering counts from the next photo on, as Ctrl does.
        answer_ = windowSaysStop;
        asking_ = false;
    }
    answered_.notify_all();
}

void WindowJob::end(std::exception_ptr error)
{
    if (thread_.joinable()) thread_.join();
    --runningJobs;
    // Set before finish_ runs, so the callback already sees the job as not running.
    ended_ = true;
    if (context_) finish_(error);
    emit ended();
    deleteLater();
}

}  // namespace umbravue::ui
