#pragma once
// Tells when the program's windows have had no input for a while: any key, pointer button,
// pointer move, wheel or touch in any of them starts the wait again. While `keepAwake` holds
// (a slideshow or a run goes on) the wait starts again instead of ending.
#include <QObject>
#include <QTimer>

#include <functional>

namespace umbravue::ui {

class IdleLockTimer : public QObject {
    Q_OBJECT
public:
    IdleLockTimer(std::function<bool()> keepAwake, QObject* parent = nullptr);

    // 0: never idle.
    void setInterval(int milliseconds);
    int interval() const { return timer_.interval(); }
    bool waiting() const { return timer_.isActive(); }
    int remaining() const { return timer_.remainingTime(); }  // milliseconds; -1: not waiting

signals:
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elapsed();

    std::function<bool()> keepAwake_;
    QTimer timer_;
    bool enabled_ = false;
};

}  // namespace umbravue::ui
