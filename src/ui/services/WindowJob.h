#pragma once
// A long run of a window (batch encryption, export of all photos, a tool's run over all
// photos) on a thread of its own, so that the window's thread keeps handling events and no
// event loop is ever run from inside a run. The run is a module function that takes loop
// hooks; the job gives it hooks that carry each call over to the window's thread:
// - progress is posted there, in order;
// - before each photo the run asks whether to stop, and waits while the window's thread
//   answers (the window's own hooks: its stop flag, Ctrl held). So a stop takes effect
//   between photos, and whatever the window does meanwhile happens between two photos;
// - once the run has ended, its end (with the error that ended it, if any) is handed to the
//   window's thread, after the last progress.
// The job is not a child of the window: a window closed or destroyed during a run asks it
// to stop, and the job goes once its thread has ended. When the program quits, a running job
// is stopped at its next photo and waited for.
#include "base/LoopHooks.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace umbravue::ui {

class WindowJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(const base::LoopHooks& hooks)>;
    using Finish = std::function<void(std::exception_ptr error)>;

    // Starts `work` on a thread of its own. `window` are the hooks as the window's thread
    // answers them. `finish` runs on the window's thread once the work has ended, unless
    // `context` is gone by then.
    static QPointer<WindowJob> start(QObject* context, base::LoopHooks window, Work work,
                                     Finish finish);

    // Jobs whose thread has not yet handed over its end; tests wait for none to be left.
    static int running();
    // True from the start until the end has been handed over (the job itself goes a little
    // later).
    static bool isRunning(const QPointer<WindowJob>& job) { return job && !job->ended_; }

    ~WindowJob() override;

    // Asks the run to stop before its next photo; the end is still handed over.
    void requestStop();

signals:
    // After the end was handed over (and `finish` ran); the job goes next.
    void ended();

private:
    WindowJob(QObject* context, base::LoopHooks window, Finish finish);
    void run(const Work& work);
    bool askStop();                      // on the job's thread: waits for the window's answer
    void answerStop();                   // on the window's thread
    void end(std::exception_ptr error);  // on the window's thread
    void abandon();                      // the program quits: answer every question with "stop"

    QPointer<QObject> context_;
    base::LoopHooks window_;
    Finish finish_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable answered_;
    bool asking_ = false;
    bool answer_ = false;
    bool stopRequested_ = false;  // with mutex_
    bool abandoned_ = false;      // with mutex_
    bool ended_ = false;          // on the window's thread
};

}  // namespace umbravue::ui
