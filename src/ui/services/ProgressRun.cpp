#include "ui/services/ProgressRun.h"

#include "ui/services/Keyboard.h"

#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace umbravue::ui {

namespace {

int clampedToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, 0, INT_MAX));
}

}  // namespace

ProgressRun::ProgressRun(QWidget* strip, QProgressBar* bar, std::function<void()> showStrip)
    : strip_(strip), bar_(bar), showStrip_(std::move(showStrip))
{
}

ProgressRun::~ProgressRun()
{
    bar_->setValue(0);
    if (strip_) strip_->hide();
}

base::LoopHooks ProgressRun::hooks() const
{
    base::LoopHooks hooks = windowLoopHooks();
    hooks.progressMaximum = [this](std::int64_t maximum) {
        bar_->setMaximum(clampedToInt(maximum));
        showStrip_();
    };
    hooks.progressPosition = [this](std::int64_t position) {
        bar_->setValue(clampedToInt(position));
    };
    return hooks;
}

}  // namespace umbravue::ui
