#pragma once
// A video in a viewer window: shown in the photo view like a photo, on its first frame, played
// and paused by the window's key and a click on the picture, with the thin bar under it that
// shows where it is and seeks. The player reads the video from the device it is given (an
// encrypted video is deciphered as it is read) and draws each frame at the view's size.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class QIODevice;
class QRect;

namespace umbravue::imaging {
class VideoPlayer;
}

namespace umbravue::ui {

class PhotoView;
class VideoBar;

// Status texts of a video that does not play (on); each begins with 21 spaces.
inline constexpr const char* VideoNotPlayableStatus =
    "                     ВИДЕО НЕ ЧИТАЕТСЯ: ФАЙЛ ОБРЕЗАН, ПОВРЕЖДЁН ИЛИ ЭТО НЕ ВИДЕО";
inline constexpr const char* VideoDamagedStatus =
    "                     ВИДЕО ПОВРЕЖДЕНО: ДАЛЬШЕ ЭТОГО МЕСТА НЕ ВОСПРОИЗВОДИТСЯ";

class VideoShow : public QObject {
    Q_OBJECT
public:
    // The bar is made in barParent (the viewing area).
    VideoShow(PhotoView& view, QWidget& barParent);
    ~VideoShow() override;

    // Shows the video the device holds, paused on its first frame; the device is the
    // player's from now on. Throws std::runtime_error with the text the user reads when the
    // video module cannot be loaded.
    void start(std::unique_ptr<QIODevice> device);
    // Stops and forgets the video; the last frame stays in the view until it is cleared.
    void stop();
    bool showing() const { return player_ != nullptr; }
    bool playing() const;
    // The play key and a click on the picture.
    void togglePlaying();
    void pause();
    // Seeks to a part (0 to 1) of the video.
    void seekToPart(double part);
    // Where the picture lies in the bar's parent: the bar goes under it.
    void placeBar(const QRect& picture);

    VideoBar* bar() const { return bar_; }

signals:
    // The upright size of the video's frames, once known: the window fits the view to it.
    void frameSizeKnown(QSize size);
    // The video does not play (on): the status text that says why.
    void failed(const QString& status);

private:
    void refresh();
    void askRefresh();
    void queueRefresh(const std::shared_ptr<std::atomic<bool>>& waiting);

    PhotoView& view_;
    VideoBar* bar_ = nullptr;
    std::unique_ptr<imaging::VideoPlayer> player_;
    // One refresh waits in the window's queue at a time, whatever the player tells meanwhile.
    std::shared_ptr<std::atomic<bool>> refreshWaiting_;
    bool sizeTold_ = false;
    bool failureTold_ = false;
};

}  // namespace umbravue::ui
