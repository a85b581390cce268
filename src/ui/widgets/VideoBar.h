#pragma once
// The thin bar under a video: how much of it has played, and a click that seeks there.
#include <QWidget>

namespace umbravue::ui {

class VideoBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 6;

    explicit VideoBar(QWidget* parent);
    // The part played, 0 to 1.
    void setPlayed(double fraction);
    double played() const { return played_; }

signals:
    // A click asks for the place at this part of the video, 0 to 1.
    void seekRequested(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double played_ = 0;
};

}  // namespace umbravue::ui
