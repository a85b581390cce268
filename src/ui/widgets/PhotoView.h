#pragma once
// The two widgets every viewer window shows its photo with: the viewing area (a coloured
// panel that reports a double click) and the picture control inside it, which draws its
// picture stretched to its own size. The window decides the picture control's size and
// place (the fit) in logical pixels; the picture itself is never larger than the screen in
// device pixels.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace umbravue::ui {

class ViewingArea : public QWidget {
    Q_OBJECT
public:
    ViewingArea(const QColor& color, QWidget* parent);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class PhotoView : public QWidget {
    Q_OBJECT
public:
    explicit PhotoView(QWidget* parent);

    void setPicture(QImage picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }
    // The picture as it was last drawn, scaled to the widget's size in device pixels (the
    // logical size times the screen's device pixel ratio); empty before the first paint.
    QSize drawnSize() const { return scaled_.size(); }

signals:
    void doubleClicked();
    // A click of the left button (a video plays or pauses on it).
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
    // The picture scaled to the widget's size, kept until the size or the picture changes,
    // so a repaint does not scale again.
    QPixmap scaled_;
};

}  // namespace umbravue::ui
