#pragma once
// A panel used as a button, as every window of the program has them: a raised coloured
// panel with a centred caption, a hint shown as tooltip and a hand cursor. It reports a
// click when the left button is pressed on it and released over it, or when Space, Return
// or Enter is pressed while it has the focus (Tab reaches it; a dotted frame marks it). A
// double click counts as one click followed by doubleClicked(), never as two clicks.
#include <QColor>
#include <QFrame>
#include <QString>

namespace umbravue::ui {

class PanelButton : public QFrame {
    Q_OBJECT
public:
    explicit PanelButton(QWidget* parent = nullptr);
    PanelButton(const QString& objectName, const QString& caption, QWidget* parent);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

    QString hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString caption_;
    QColor color_;
    bool pressed_ = false;
};

}  // namespace umbravue::ui
