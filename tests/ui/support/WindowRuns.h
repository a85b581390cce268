#pragma once
// Window runs (batch encryption, export of all photos, the tools' all-photos runs) are jobs
// that end while the event loop runs. A test that started one runs the event loop, as the
// program's own loop would, until every run has ended and its end has been handed over.
#include "ui/services/WindowJob.h"

#include <QElapsedTimer>
#include <QTest>

namespace umbravue::ui::testing {

inline bool finishWindowRuns(int timeoutMs = 120000)
{
    QElapsedTimer waited;
    waited.start();
    while (WindowJob::running() > 0 && waited.elapsed() < timeoutMs) QTest::qWait(1);
    return WindowJob::running() == 0;
}

}  // namespace umbravue::ui::testing
