#pragma once
// A long run of a window (batch encryption, export of all photos, a tool's run over all
// photos), run as a job off the window's thread: the busy cursor, and the progress strip
// shown with the run's maximum and advanced per photo. However the run ends, by its normal
// end, Ctrl, a stop or an error, the bar goes back to 0, the strip is hidden and the normal
// cursor returns before the window hears of the end.
#include "base/LoopHooks.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/WindowJob.h"

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <functional>
#include <memory>

namespace umbravue::ui {

class ProgressRun {
public:
    // showStrip places and shows the strip that holds the bar; a window whose bar is always
    // in view passes no strip.
    ProgressRun(QWidget* strip, QProgressBar* bar, std::function<void()> showStrip);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    // As the window's thread answers the run: its progress on the bar, Ctrl to stop.
    base::LoopHooks hooks() const;

private:
    BusyCursor busy_;  // the normal cursor returns after the strip is hidden
    QPointer<QWidget> strip_;
    QPointer<QProgressBar> bar_;
    std::function<void()> showStrip_;
};

// Starts `work` as a job shown by `run` (whose hooks, as the window adjusted them, are
// `hooks`). Once the work has ended, the run ends, then `finish` runs on the window's thread
// through the command boundary, with an error of the work shown in the error box instead.
// Nothing runs when `window` is gone by then.
QPointer<WindowJob> startProgressJob(QWidget* window, std::shared_ptr<ProgressRun> run,
                                     base::LoopHooks hooks, WindowJob::Work work,
                                     std::function<void()> finish);

}  // namespace umbravue::ui
