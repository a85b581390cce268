/*
 * Draws a progress strip and turns a left press on it into a seek request. The press leaves
 * played_ alone; the fill moves only when setPlayed is called.
 */
#include "ui/widgets/VideoBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace umbravue::ui {

VideoBar::VideoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("videoBar");
    setCursor(Qt::PointingHandCursor);
    setToolTip("Щёлкните, чтобы перейти к этому месту видео");
}

void VideoBar::setPlayed(double fraction)
{
    // NaN would pass through clamp, so any non-finite fraction counts as 0.
    const double played = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    if (played == played_) return;
    played_ = played;
    update();
}

void VideoBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    const int done = static_cast<int>(std::lround(played_ * width()));
    painter.fillRect(0, 0, done, height(), QColor(0, 240, 240));
}

void VideoBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || width() <= 0) return;
    // A press at x = 50 on a bar 200 wide asks for 0.25.
    emit seekRequested(std::clamp(event->position().x() / width(), 0.0, 1.0));
}

}  // namespace umbravue::ui
