#include "ui/widgets/PhotoView.h"

#include "ui/widgets/WindowLook.h"

#include "imaging/SmoothScaling.h"

#include <QMouseEvent>
#include <QPainter>

namespace umbravue::ui {

ViewingArea::ViewingArea(const QColor& color, QWidget* parent) : QWidget(parent)
{
    setObjectName("viewingArea");
    fillBackground(*this, color);
}

void ViewingArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

PhotoView::PhotoView(QWidget* parent) : QWidget(parent)
{
    setObjectName("photoView");
}

void PhotoView::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    scaled_ = QPixmap();
    update();
}

void PhotoView::clearPicture()
{
    setPicture(QImage());
}

void PhotoView::paintEvent(QPaintEvent*)
{
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    // Scaled to the device pixels of the window's screen: on a HiDPI screen the photo keeps
    // its detail instead of a logical-size picture being blown up by the display.
    const qreal ratio = devicePixelRatioF();
    const QSize devicePixels = (QSizeF(size()) * ratio).toSize();
    if (scaled_.size() != devicePixels) {
        scaled_ = QPixmap::fromImage(imaging::smoothlyScaled(picture_, devicePixels));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter(this).drawPixmap(rect(), scaled_);
}

void PhotoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void PhotoView::mouseReleaseEvent(QMouseEvent* event)
{
    // A double click also ends in two releases: a video toggled twice plays on as it did.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace umbravue::ui
