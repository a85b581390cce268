/*
 * Feeds a job's progress to a bar and ties the clearing of bar, strip and busy cursor to the
 * lifetime of a ProgressRun. The job's end callback shares ownership of the run, which keeps the
 * display up during the work.
 */
#include "ui/services/ProgressRun.h"

#include "ui/services/Keyboard.h"
#include "ui/services/RunCommand.h"

#include <algorithm>
#include <climits>

namespace umbravue::ui {

namespace {

int clampedToInt(std::int64_t value)
{
    // The bar counts in int: 3,000,000,000 becomes INT_MAX and -1 becomes 0.
    return int(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

}  // namespace

ProgressRun::ProgressRun(QWidget* strip, QProgressBar* bar, std::function<void()> showStrip)
    : strip_(strip), bar_(bar), showStrip_(std::move(showStrip))
{
}

ProgressRun::~ProgressRun()
{
    if (bar_) bar_->setValue(0);
    if (strip_) strip_->hide();
}

base::LoopHooks ProgressRun::hooks() const
{
    base::LoopHooks hooks;
    hooks.stopRequested = [] { return ctrlHeld(); };
    // The progress hooks capture this object, so it must outlive their use.
    hooks.progressMaximum = [this](std::int64_t maximum) {
        if (!bar_) return;
        bar_->setMaximum(clampedToInt(maximum));
        showStrip_();
    };
    hooks.progressPosition = [this](std::int64_t position) {
        if (bar_) bar_->setValue(clampedToInt(position));
    };
    return hooks;
}

QPointer<WindowJob> startProgressJob(QWidget* window, std::shared_ptr<ProgressRun> run,
                                     base::LoopHooks hooks, WindowJob::Work work,
                                     std::function<void()> finish)
{
    return WindowJob::start(window, std::move(hooks), std::move(work),
                            [window, run = std::move(run),
                             finish = std::move(finish)](const std::exception_ptr& error) mutable {
                                // Released first, so that the strip and busy cursor are gone
                                // before a message box opens; another owner of the run would delay
                                // that.
                                run.reset();
                                runCommand(window, [&] {
                                    // Rethrown inside the command so that runCommand reports it,
                                    // and finish is skipped.
                                    if (error) std::rethrow_exception(error);
                                    finish();
                                });
                            });
}

}  // namespace umbravue::ui
