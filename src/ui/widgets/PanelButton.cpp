#include "ui/widgets/PanelButton.h"

#include "ui/widgets/Colors.h"
#include "ui/widgets/KeyboardPress.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace umbravue::ui {

PanelButton::PanelButton(QWidget* parent) : QFrame(parent), color_(ButtonNormalColor)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    takeKeyboardFocus(*this);
}

PanelButton::PanelButton(const QString& objectName, const QString& caption, QWidget* parent)
    : PanelButton(parent)
{
    setObjectName(objectName);
    setCaption(caption);
}

void PanelButton::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void PanelButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize PanelButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextSingleLine, caption_);
    return {text.width() + 16, text.height() + 8};
}

void PanelButton::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
        // A disabled panel keeps its colour; only its caption greys out.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
        if (hasFocus()) paintFocusMark(painter, *this, contentsRect().adjusted(2, 2, -2, -2));
    }
    QFrame::paintEvent(event);
}

void PanelButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QFrame::mousePressEvent(event);
}

void PanelButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = pressed_ && event->button() == Qt::LeftButton;
    if (event->button() == Qt::LeftButton) pressed_ = false;
    event->accept();
    // Emitted last: the handler may close and destroy the window that holds this panel.
    if (wasPressed && isEnabled() && rect().contains(event->position().toPoint())) emit clicked();
}

void PanelButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click does not arm a second click.
    if (event->button() == Qt::LeftButton && isEnabled()) emit doubleClicked();
    event->accept();
}

void PanelButton::keyPressEvent(QKeyEvent* event)
{
    if (!isPressKey(*event)) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key clicks once. Emitted last, as a mouse click is.
    if (!event->isAutoRepeat() && isEnabled()) emit clicked();
}

}  // namespace umbravue::ui
