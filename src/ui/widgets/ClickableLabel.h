#pragma once
// A label that reports a click, by the left mouse button or by Space, Return or Enter while
// it has the focus (Tab reaches it; a dotted frame around its text marks it): the tools'
// "ГОТОВО", which a click hides, and the convert window's mode labels.
#include <QLabel>

#include <functional>

namespace umbravue::ui {

class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& objectName, const QString& text, QWidget* parent);

    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace umbravue::ui
