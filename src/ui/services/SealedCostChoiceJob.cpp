/*
 * Measures on a std::thread begun by a one-shot timer, then posts the result back as a queued
 * call, so writing_ is assigned on the job's own thread and chosen() follows the assignment.
 */
#include "ui/services/SealedCostChoiceJob.h"

#include "cipher/SealedCostChoice.h"
#include "cipher/SessionWriting.h"

#include <QTimer>

namespace umbravue::ui {

SealedCostChoiceJob::SealedCostChoiceJob(QObject* parent, cipher::SessionWriting& writing,
                                         int delayMs)
    : QObject(parent), writing_(writing)
{
    QTimer::singleShot(delayMs, this, &SealedCostChoiceJob::start);
}

SealedCostChoiceJob::~SealedCostChoiceJob()
{
    // Destroying a thread that is still joinable would end the program; a call still queued for
    // this object is dropped with it.
    if (thread_.joinable()) thread_.join();
}

void SealedCostChoiceJob::start()
{
    thread_ = std::thread([this] {
        cipher::SealedParams params = cipher::DefaultSealedParams;
        try {
            params = cipher::chooseSealedParamsHere();
        } catch (const std::exception&) {  // no memory for the measurement: the default stays
        }
        QMetaObject::invokeMethod(
            this,
            [this, params] {
                writing_.sealedParams = params;
                emit chosen();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace umbravue::ui
