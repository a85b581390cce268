#pragma once
// A long run of a window (batch encryption, export of all photos, a tool's run over all
// photos): the busy cursor, and the progress strip shown with the run's maximum and advanced
// per photo. However the run ends, by its normal end, Ctrl or an error, the bar goes back to
// 0, the strip is hidden and the normal cursor returns.
#include "base/LoopHooks.h"
#include "ui/services/BusyCursor.h"

#include <functional>

class QProgressBar;
class QWidget;

namespace umbravue::ui {

class ProgressRun {
public:
    // showStrip places and shows the strip that holds the bar; a window whose bar is always
    // in view passes no strip.
    ProgressRun(QWidget* strip, QProgressBar* bar, std::function<void()> showStrip);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    // The window's loop hooks (events once per photo, Ctrl to stop) with this run's progress.
    base::LoopHooks hooks() const;

private:
    BusyCursor busy_;  // the normal cursor returns after the strip is hidden
    QWidget* strip_;
    QProgressBar* bar_;
    std::function<void()> showStrip_;
};

}  // namespace umbravue::ui
