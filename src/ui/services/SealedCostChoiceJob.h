#pragma once
// Chooses, once per session and off the windows' thread, the cost of the sealed files the
// session writes (cipher::chooseSealedParams), and hands it to the session's writing choice
// on the windows' thread. Until it is there, files are written at the default cost. Going
// away, it waits for a measurement under way (a fraction of a second).
#include <QObject>

#include <thread>

namespace umbravue::cipher {
struct SessionWriting;
}

namespace umbravue::ui {

class SealedCostChoiceJob : public QObject {
    Q_OBJECT
public:
    // Starts `delayMs` after the event loop runs, so the first window is not kept waiting.
    SealedCostChoiceJob(QObject* parent, cipher::SessionWriting& writing, int delayMs = 500);
    ~SealedCostChoiceJob() override;

signals:
    // The cost is in the session's writing choice.
    void chosen();

private:
    void start();

    cipher::SessionWriting& writing_;
    std::thread thread_;
};

}  // namespace umbravue::ui
