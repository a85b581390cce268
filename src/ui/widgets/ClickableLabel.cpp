/*
 * Turns a text label into a control that calls onClick on a left mouse press or a press key. Both
 * paths skip an empty callback. Painting lets QLabel draw first and then lays the focus mark on
 * top.
 */
#include "ui/widgets/ClickableLabel.h"

#include "ui/widgets/KeyboardPress.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace umbravue::ui {

ClickableLabel::ClickableLabel(const QString& objectName, const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    takeKeyboardFocus(*this);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onClick) onClick();
    QLabel::mousePressEvent(event);
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    if (!isPressKey(*event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    // Accepted even for an ignored repeat, so a held key does not travel on to the parent widget.
    event->accept();
    // A held key clicks once.
    if (!event->isAutoRepeat() && onClick) onClick();
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    // The mark frames the text, not the whole width the label is given.
    QPainter painter(this);
    // The extra 4 by 2 pixels keep the frame off the glyphs; boundedTo then limits it to the
    // label's contents.
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text()) + QSize(4, 2);
    paintFocusMark(painter, *this,
                   QStyle::alignedRect(layoutDirection(), alignment(),
                                       text.boundedTo(contentsRect().size()), contentsRect()));
}

}  // namespace umbravue::ui
