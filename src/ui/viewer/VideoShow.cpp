#include "ui/viewer/VideoShow.h"

#include "imaging/LazyModules.h"
#include "imaging/VideoPicture.h"
#include "imaging/VideoPlayback.h"
#include "ui/widgets/PhotoView.h"
#include "ui/widgets/VideoBar.h"

#include <QIODevice>
#include <QRect>
#include <stdexcept>

namespace umbravue::ui {

VideoShow::VideoShow(PhotoView& view, QWidget& barParent)
    : QObject(&barParent), view_(view), bar_(new VideoBar(&barParent))
{
    bar_->hide();
    connect(bar_, &VideoBar::seekRequested, this, &VideoShow::seekToPart);
}

VideoShow::~VideoShow() = default;

void VideoShow::start(std::unique_ptr<QIODevice> device)
{
    stop();
    QString error;
    const imaging::VideoModule* module = imaging::videoModule(&error);
    if (!module) throw std::runtime_error(error.toStdString());
    refreshWaiting_ = std::make_shared<std::atomic<bool>>(false);
    sizeTold_ = false;
    failureTold_ = false;
    // Called on the player's threads.
    // The neutral picture until the first frame comes.
    view_.setPicture(imaging::videoPlaceholder());
    player_ = module->open({std::move(device)},
                           [this, waiting = refreshWaiting_] { queueRefresh(waiting); });
    bar_->setPlayed(0);
    askRefresh();
}

void VideoShow::stop()
{
    // The player stops reading its device before it goes.
    player_.reset();
    refreshWaiting_.reset();
    bar_->hide();
}

bool VideoShow::playing() const
{
    return player_ && player_->state() != imaging::VideoState::Failed && !player_->paused();
}

void VideoShow::togglePlaying()
{
    if (!player_) return;
    player_->setPaused(playing());
}

void VideoShow::pause()
{
    if (player_) player_->setPaused(true);
}

void VideoShow::seekToPart(double part)
{
    if (!player_ || player_->duration() <= 0) return;
    player_->seekTo(part * player_->duration());
    bar_->setPlayed(part);
}

void VideoShow::placeBar(const QRect& picture)
{
    const QWidget& area = *bar_->parentWidget();
    // Under the picture while there is room for it there, else over the picture's lower edge.
    const int top = picture.bottom() + 1 + VideoBar::Height <= area.height()
                        ? picture.bottom() + 1
                        : picture.bottom() + 1 - VideoBar::Height;
    bar_->setGeometry(picture.left(), top, picture.width(), VideoBar::Height);
    askRefresh();  // the frame is drawn again at the view's new size
}

void VideoShow::askRefresh()
{
    if (refreshWaiting_) queueRefresh(refreshWaiting_);
}

void VideoShow::queueRefresh(const std::shared_ptr<std::atomic<bool>>& waiting)
{
    // A refresh of a player that has gone meanwhile does nothing.
    if (!waiting->exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this, waiting] {
                if (waiting == refreshWaiting_) refresh();
            },
            Qt::QueuedConnection);
}

void VideoShow::refresh()
{
    if (!player_) return;
    refreshWaiting_->store(false);
    player_->refresh();
    if (player_->state() == imaging::VideoState::Failed) {
        if (failureTold_) return;
        failureTold_ = true;
        bar_->hide();
        const bool damaged = player_->failure() == imaging::VideoFailure::Damaged;
        // The last frame before the damage stays; a video that gave none keeps the neutral
        // picture.
        emit failed(QString::fromUtf8(damaged ? VideoDamagedStatus : VideoNotPlayableStatus));
        return;
    }
    if (player_->state() == imaging::VideoState::Opening) return;
    if (!sizeTold_) {
        const QSize size = player_->frameSize();
        if (size.isEmpty()) return;
        sizeTold_ = true;
        emit frameSizeKnown(size);
        bar_->show();
        bar_->raise();
    }
    const QSize drawn = (QSizeF(view_.size()) * view_.devicePixelRatioF()).toSize();
    QImage frame = player_->takeFrame(drawn);
    if (!frame.isNull()) view_.setPicture(std::move(frame));
    if (player_->duration() > 0) bar_->setPlayed(player_->position() / player_->duration());
}

}  // namespace umbravue::ui
