#pragma once
// Videos are played by a player library linked into a module of its own, loaded when the
// first video comes (base/LazyModule.h), so start-up never pays for it. The player reads the
// video from a device the program gives it (an encrypted video deciphered as it is read):
// the module opens no file, keeps no cache on disk and writes nothing.
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace umbravue::imaging {

enum class VideoState {
    Opening,  // the device is being probed; no frame yet
    Ready,    // frames come; playing or paused
    Ended,    // played to its end, the last frame stays
    Failed,   // not a video it can play, or the device failed: see failure()
};

// Why a video does not play (on), in words the program turns into its own texts.
enum class VideoFailure {
    None,
    NotPlayable,  // no video stream found: a cut file, junk, a format the player lacks
    Damaged,      // a read of the device failed (a damaged encrypted video): nothing past it
};

// One video being played. Every call comes from the thread that opened it (the window's);
// `changed`, given at the opening, is called on the player's own threads whenever there is
// something new (a frame, the position, the end, a failure), and the owner then calls
// refresh() on its own thread.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Takes what happened since the last call.
    virtual void refresh() = 0;
    virtual VideoState state() const = 0;
    virtual VideoFailure failure() const = 0;

    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
    // Seeks to a time in seconds, to the exact frame.
    virtual void seekTo(double seconds) = 0;
    virtual double duration() const = 0;  // in seconds; 0 while unknown
    virtual double position() const = 0;  // in seconds
    // The size of a frame, upright (a rotation recorded in the container applied); empty
    // until the first frame is known.
    virtual QSize frameSize() const = 0;
    // The frame on screen now, drawn into `size` (the fitted size), or a null image when no
    // frame came since the last call that gave one at this size.
    virtual QImage takeFrame(QSize size) = 0;
};

struct VideoOpening {
    // Read by the player on its own thread from now on, until the player is destroyed.
    std::unique_ptr<QIODevice> device;
    // Off for a player that must stay silent (the tests): a missing sound device already
    // plays silently.
    bool withSound = true;
    bool startPaused = true;
    double startSeconds = 0;  // where the first frame is taken from
    // For one still: no sound track is decoded, nothing is read ahead, one decoding thread
    // (a sheet already takes its stills on several threads).
    bool forStill = false;
};

// A still of a video for a sheet cell, fitted into a box.
struct VideoStill {
    QImage image;     // null when the video gave no frame
    QSize frameSize;  // the upright size of its frames
    VideoFailure failure = VideoFailure::None;
};

// What the video module gives the program.
struct VideoModule {
    std::unique_ptr<VideoPlayer> (*open)(VideoOpening opening, std::function<void()> changed);
    // The first frame that is not almost black among the video's first seconds (else its
    // first frame), fitted into box; at `atSeconds` instead when that is 0 or more. Blocks
    // the calling thread, which may be any.
    VideoStill (*still)(QIODevice& device, QSize box, double atSeconds);
};
inline constexpr char VideoModuleEntry[] = "umbravueVideoModule";

}  // namespace umbravue::imaging
