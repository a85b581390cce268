// The video module's player: libmpv, reading the video through its stream callbacks from the
// device the program gives it, and drawing frames with its software renderer into pictures
// the window shows like photos. Every option that would make it read or write a file of its
// own (configuration, scripts, resume points, caches on disk, files beside the video) is off.
#include "imaging/MpvVideoPlayer.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#include <QTransform>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace umbravue::imaging {

namespace {

constexpr char Protocol[] = "umbravue";
constexpr char VideoUri[] = "umbravue://video";

// The device as the player's stream: read and seek on the player's demuxer thread.
struct DeviceStream {
    QIODevice* device = nullptr;
    std::atomic<bool> readFailed{false};

    static std::int64_t read(void* cookie, char* buffer, std::uint64_t size)
    {
        auto* stream = static_cast<DeviceStream*>(cookie);
        const qint64 got = stream->device->read(
            buffer, static_cast<qint64>(std::min<std::uint64_t>(size, 1U << 30U)));
        if (got < 0) stream->readFailed = true;
        return got;
    }
    static std::int64_t seek(void* cookie, std::int64_t offset)
    {
        auto* stream = static_cast<DeviceStream*>(cookie);
        return stream->device->seek(offset) ? offset : std::int64_t{MPV_ERROR_GENERIC};
    }
    static std::int64_t size(void* cookie)
    {
        return static_cast<DeviceStream*>(cookie)->device->size();
    }
    static void close(void*) {}
    static int open(void* userData, char*, mpv_stream_cb_info* info)
    {
        info->cookie = userData;
        info->read_fn = &DeviceStream::read;
        info->seek_fn = &DeviceStream::seek;
        info->size_fn = &DeviceStream::size;
        info->close_fn = &DeviceStream::close;
        return 0;
    }
};

// The rows the software renderer writes, aligned as it draws fastest, owned by the picture.
QImage alignedPicture(QSize size)
{
    constexpr std::size_t Alignment = 64;
    const std::size_t stride =
        (static_cast<std::size_t>(size.width()) * 4 + Alignment - 1) / Alignment * Alignment;
    void* pixels = std::aligned_alloc(Alignment, stride * static_cast<std::size_t>(size.height()));
    if (!pixels) return {};
    return QImage(static_cast<uchar*>(pixels), size.width(), size.height(),
                  static_cast<qsizetype>(stride), QImage::Format_RGB32, &std::free, pixels);
}

// A time as the library reads it: a point, never the locale's comma.
struct SecondsText {
    explicit SecondsText(double seconds)
    {
        std::snprintf(text, sizeof text, "%.6f", std::isfinite(seconds) ? seconds : 0.0);
    }
    char text[32] = {};
};

bool setOptions(mpv_handle* handle, const VideoOpening& opening)
{
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        {"terminal", "no"},
        {"msg-level", "all=no"},
        {"vo", "libmpv"},
        {"hwdec", "no"},
        {"ao", opening.withSound ? "pulse,alsa,null" : "null"},
        {"audio-fallback-to-null", "yes"},
        {"pause", opening.startPaused ? "yes" : "no"},
        {"keep-open", "always"},
        {"idle", "yes"},
        {"hr-seek", "yes"},
        // The software renderer cannot turn frames: they come as coded and are turned here.
        {"video-rotate", "no"},
        {"cache-on-disk", "no"},
        {"demuxer-max-bytes", "48MiB"},
        {"demuxer-max-back-bytes", "16MiB"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"osc", "no"},
        {"osd-level", "0"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"resume-playback", "no"},
        {"save-position-on-quit", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"audio-display", "no"},
        {"sid", "no"},
        {"screenshot-directory", ""},
    };
    if (mpv_set_option_string(handle, "start", SecondsText(opening.startSeconds).text) < 0)
        return false;
    // The sound track is opened when playing starts: waiting for it would hold the first
    // frame back by about 0.2 s.
    const bool soundNow = opening.withSound && !opening.startPaused && !opening.forStill;
    if (mpv_set_option_string(handle, "aid", soundNow ? "auto" : "no") < 0) return false;
    if (opening.forStill) {
        const std::pair<const char*, const char*> stillOptions[] = {
            {"cache", "no"}, {"demuxer-readahead-secs", "0"}, {"vd-lavc-threads", "1"}};
        for (const auto& [name, value] : stillOptions)
            if (mpv_set_option_string(handle, name, value) < 0) return false;
    }
    for (const auto& [name, value] : options)
        if (mpv_set_option_string(handle, name, value) < 0) return false;
    // Options only some versions of the library have; one it lacks has nothing to turn off.
    const std::pair<const char*, const char*> ifKnown[] = {
        {"cover-art-auto", "no"},
        {"load-auto-profiles", "no"},
        // The first frame goes to the renderer at once instead of after a wait of about
        // 0.2 s (a sheet's still takes 25 ms instead of 230).
        {"video-latency-hacks", "yes"},
    };
    for (const auto& [name, value] : ifKnown) mpv_set_option_string(handle, name, value);
    return true;
}

double doubleProperty(mpv_handle* handle, const char* name)
{
    double value = 0;
    return mpv_get_property(handle, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : 0;
}

std::int64_t intProperty(mpv_handle* handle, const char* name)
{
    std::int64_t value = 0;
    return mpv_get_property(handle, name, MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
}

// One mpv core with its renderer, playing one device.
class MpvCore {
public:
    MpvCore(VideoOpening opening, std::function<void()> changed)
        : device_(std::move(opening.device)), changed_(std::move(changed))
    {
        stream_.device = device_.get();
        // The library refuses to start under a locale that writes numbers with a comma.
        {
            static std::mutex localeChange;
            const std::lock_guard lock(localeChange);
            const char* numbers = std::setlocale(LC_NUMERIC, nullptr);
            if (!numbers || std::strcmp(numbers, "C") != 0) std::setlocale(LC_NUMERIC, "C");
        }
        handle_ = mpv_create();
        if (!handle_ || !setOptions(handle_, opening) || mpv_initialize(handle_) < 0) return;
        mpv_stream_cb_add_ro(handle_, Protocol, &stream_, &DeviceStream::open);
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&render_, handle_, params) < 0) {
            render_ = nullptr;
            return;
        }
        mpv_set_wakeup_callback(handle_, &MpvCore::wake, this);
        mpv_render_context_set_update_callback(render_, &MpvCore::wake, this);
        const char* command[] = {"loadfile", VideoUri, nullptr};
        mpv_command(handle_, command);
        working_ = true;
    }

    ~MpvCore()
    {
        // The renderer goes first, then the core, which stops reading the device before the
        // device goes.
        if (render_) mpv_render_context_free(render_);
        if (handle_) mpv_terminate_destroy(handle_);
    }

    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    bool working() const { return working_; }
    mpv_handle* handle() const { return handle_; }
    bool readFailed() const { return stream_.readFailed; }

    // What happened since the last call.
    struct Events {
        bool loaded = false;
        bool ended = false;
        bool failedToLoad = false;
        bool restarted = false;
    };
    Events takeEvents()
    {
        Events events;
        while (true) {
            mpv_event* event = mpv_wait_event(handle_, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            if (event->event_id == MPV_EVENT_FILE_LOADED) events.loaded = true;
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) events.restarted = true;
            if (event->event_id == MPV_EVENT_END_FILE) {
                const auto* end = static_cast<mpv_event_end_file*>(event->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR)
                    events.failedToLoad = true;
                else
                    events.ended = true;
            }
        }
        return events;
    }

    // True when the renderer has a newer frame than the one drawn last.
    bool frameWaiting()
    {
        if (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) frameWaiting_ = true;
        return frameWaiting_;
    }

    QImage draw(QSize upright)
    {
        frameWaiting_ = false;
        const int turn = rotation();
        const QSize size = turn % 180 != 0 ? upright.transposed() : upright;
        QImage picture = alignedPicture(size);
        if (picture.isNull()) return {};
        int renderSize[2] = {size.width(), size.height()};
        auto stride = static_cast<std::size_t>(picture.bytesPerLine());
        // Format_RGB32 keeps each pixel as the bytes blue, green, red, unused.
        char format[] = "bgr0";
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, renderSize},
                                     {MPV_RENDER_PARAM_SW_FORMAT, format},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, picture.bits()},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(render_, params) < 0) return {};
        // The renderer leaves the fourth byte undefined; the picture's format wants it opaque.
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000U;
        }
        if (turn == 0) return picture;
        return picture.transformed(QTransform().rotate(turn));
    }

    // The upright size of the frames the player puts out; empty before the first.
    QSize frameSize() const
    {
        const QSize coded(static_cast<int>(intProperty(handle_, "video-out-params/dw")),
                          static_cast<int>(intProperty(handle_, "video-out-params/dh")));
        return rotation() % 180 != 0 ? coded.transposed() : coded;
    }

    // The turn clockwise, in degrees, that the container records for the frames.
    int rotation() const
    {
        const auto degrees = intProperty(handle_, "current-tracks/video/demux-rotation");
        return degrees == 90 || degrees == 180 || degrees == 270 ? static_cast<int>(degrees) : 0;
    }

private:
    static void wake(void* self)
    {
        auto* core = static_cast<MpvCore*>(self);
        if (core->changed_) core->changed_();
    }

    std::unique_ptr<QIODevice> device_;
    std::function<void()> changed_;
    DeviceStream stream_;
    mpv_handle* handle_ = nullptr;
    mpv_render_context* render_ = nullptr;
    bool working_ = false;
    bool frameWaiting_ = false;
};

class MpvVideoPlayer final : public VideoPlayer {
public:
    MpvVideoPlayer(VideoOpening opening, std::function<void()> changed)
        : soundToOpen_(opening.withSound && opening.startPaused && !opening.forStill),
          core_(std::move(opening), std::move(changed))
    {
        if (!core_.working()) fail(VideoFailure::NotPlayable);
    }

    void refresh() override
    {
        if (state_ == VideoState::Failed) return;
        // The renderer's own requests (a new frame size among them) wait for this call: before
        // the first frame, too.
        core_.frameWaiting();
        const MpvCore::Events events = core_.takeEvents();
        if (core_.readFailed()) return fail(VideoFailure::Damaged);
        if (events.failedToLoad) return fail(VideoFailure::NotPlayable);
        if (events.loaded) {
            duration_ = doubleProperty(core_.handle(), "duration");
            // A file the demuxer took that has no picture is no video to show.
            if (intProperty(core_.handle(), "vid") <= 0) return fail(VideoFailure::NotPlayable);
        }
        if (state_ == VideoState::Opening && !core_.frameSize().isEmpty())
            state_ = VideoState::Ready;
        position_ = doubleProperty(core_.handle(), "time-pos");
        int eof = 0;
        mpv_get_property(core_.handle(), "eof-reached", MPV_FORMAT_FLAG, &eof);
        if (state_ == VideoState::Ready && eof) state_ = VideoState::Ended;
        if (state_ == VideoState::Ended && !eof) state_ = VideoState::Ready;
        // The end reached before any frame came: nothing in the file decodes.
        if (state_ == VideoState::Opening && (events.ended || eof))
            fail(core_.readFailed() ? VideoFailure::Damaged : VideoFailure::NotPlayable);
    }

    VideoState state() const override { return state_; }
    VideoFailure failure() const override { return failure_; }

    void setPaused(bool paused) override
    {
        if (state_ == VideoState::Failed) return;
        // Play from the start again once the end was reached.
        if (!paused && state_ == VideoState::Ended) seekTo(0);
        if (!paused && soundToOpen_) {
            mpv_set_property_string(core_.handle(), "aid", "auto");
            soundToOpen_ = false;
        }
        int flag = paused ? 1 : 0;
        mpv_set_property(core_.handle(), "pause", MPV_FORMAT_FLAG, &flag);
    }
    bool paused() const override
    {
        int flag = 1;
        mpv_get_property(core_.handle(), "pause", MPV_FORMAT_FLAG, &flag);
        return flag != 0;
    }
    void seekTo(double seconds) override
    {
        if (state_ == VideoState::Failed) return;
        const SecondsText at(std::max(0.0, seconds));
        const char* command[] = {"seek", at.text, "absolute+exact", nullptr};
        mpv_command(core_.handle(), command);
    }
    double duration() const override { return duration_; }
    double position() const override { return position_; }
    QSize frameSize() const override { return core_.frameSize(); }

    QImage takeFrame(QSize size) override
    {
        if (state_ == VideoState::Failed || size.isEmpty()) return {};
        // A new size redraws the frame on screen, once there is one.
        if (!core_.frameWaiting() && (size == drawnSize_ || drawnSize_.isEmpty())) return {};
        drawnSize_ = size;
        return core_.draw(size);
    }

private:
    void fail(VideoFailure failure)
    {
        state_ = VideoState::Failed;
        failure_ = failure;
    }

    bool soundToOpen_;
    MpvCore core_;
    VideoState state_ = VideoState::Opening;
    VideoFailure failure_ = VideoFailure::None;
    double duration_ = 0;
    double position_ = 0;
    QSize drawnSize_;
};

// A frame counts as almost black when its mean brightness is below this, of 255.
constexpr double AlmostBlack = 20;
// How far into the video a still looks for a frame that is not almost black, and in what steps.
constexpr double StillSearchSeconds = 5;
constexpr double StillSearchStep = 0.5;
// A still that takes longer than this gives up: the device or the file stalls.
constexpr auto StillPatience = std::chrono::seconds(20);
// How long a seek of the search may take to show its frame.
constexpr auto SeekPatience = std::chrono::seconds(2);

double meanBrightness(const QImage& picture)
{
    if (picture.isNull()) return 0;
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            sum += 0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]);
    }
    return sum / (static_cast<double>(picture.width()) * picture.height());
}

// A device borrowed for the length of one still.
class BorrowedDevice : public QIODevice {
public:
    explicit BorrowedDevice(QIODevice& device) : device_(device)
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return device_.size(); }
    bool seek(qint64 position) override
    {
        return QIODevice::seek(position) && device_.seek(position);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return device_.read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& device_;
};

// Waits for the player's news on a thread without an event loop.
class Waiter {
public:
    void wake()
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
        condition_.notify_one();
    }
    bool waitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        const bool woken = condition_.wait_until(lock, deadline, [this] { return woken_; });
        woken_ = false;
        return woken;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool woken_ = false;
};

VideoStill stillOfVideo(QIODevice& device, QSize box, double atSeconds)
{
    auto waiter = std::make_shared<Waiter>();
    double next = atSeconds >= 0 ? atSeconds : 0;
    MpvVideoPlayer player({std::make_unique<BorrowedDevice>(device), false, true, next, true},
                          [waiter] { waiter->wake(); });
    const auto deadline = std::chrono::steady_clock::now() + StillPatience;
    VideoStill still;
    QImage first;
    bool sought = false;
    auto seekGiveUp = deadline;
    while (std::chrono::steady_clock::now() < deadline) {
        waiter->waitUntil(
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
        player.refresh();
        if (player.state() == VideoState::Failed) {
            still.failure = player.failure();
            return still;
        }
        if (player.state() == VideoState::Opening) continue;
        still.frameSize = player.frameSize();
        const QSize size =
            still.frameSize.scaled(box, Qt::KeepAspectRatio).boundedTo(still.frameSize);
        QImage frame = player.takeFrame(size.isEmpty() ? still.frameSize : size);
        if (frame.isNull()) continue;
        // The first frame is where the opening started; after a seek of the search, a frame
        // from before it may still come. A file whose times never reach the place ends the
        // search with what it has.
        if (sought && std::abs(player.position() - next) > StillSearchStep / 2 &&
            player.state() != VideoState::Ended) {
            if (std::chrono::steady_clock::now() < seekGiveUp) continue;
            break;
        }
        if (first.isNull()) first = frame;
        const bool searching = atSeconds < 0;
        if (!searching || meanBrightness(frame) >= AlmostBlack) {
            still.image = std::move(frame);
            return still;
        }
        next += StillSearchStep;
        if (next > StillSearchSeconds || next >= player.duration() ||
            player.state() == VideoState::Ended)
            break;
        player.seekTo(next);
        sought = true;
        seekGiveUp = std::chrono::steady_clock::now() + SeekPatience;
    }
    still.image = std::move(first);
    if (still.image.isNull()) still.failure = VideoFailure::NotPlayable;
    return still;
}

}  // namespace

std::unique_ptr<VideoPlayer> openMpvVideoPlayer(VideoOpening opening, std::function<void()> changed)
{
    return std::make_unique<MpvVideoPlayer>(std::move(opening), std::move(changed));
}

VideoStill mpvVideoStill(QIODevice& device, QSize box, double atSeconds)
{
    return stillOfVideo(device, box, atSeconds);
}

}  // namespace umbravue::imaging
