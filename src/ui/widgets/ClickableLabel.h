#pragma once
// A label that reports a left click: the tools' "ГОТОВО", which a click hides, and the
// convert window's mode labels.
#include <QLabel>
#include <QMouseEvent>

#include <functional>

namespace umbravue::ui {

class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& objectName, const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
    }

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick) onClick();
        QLabel::mousePressEvent(event);
    }
};

}  // namespace umbravue::ui
