#pragma once
// The photos of a viewer on their way to the screen, read and decoded on worker threads so
// that the window's thread never waits for a decode.
//
// The window asks for the photo to show; its picture comes back on the window's thread by a
// queued call, unless a later request came meanwhile: a stale result is never shown, so a
// quick run of steps lands on the last photo asked for. The neighbours in the direction the
// user goes, and the one behind, are decoded ahead at the size they will be drawn, up to a
// memory budget; a step onto one of them gives its picture at once, without a decode. The
// pictures held ahead are dropped whenever the window drops its pictures (the lock, a folder
// change, closing, a new size of the photo area); the memory they free is wiped by the
// program's allocator settings, as every decoded picture's is.
#include "imaging/PhotoDecoder.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace umbravue::fileops {

// One photo as a read for the screen gives it.
struct ScreenPhoto {
    std::string path;
    imaging::DecodedPhoto decoded;  // the picture, or the decoder's reason
    // The reader's verdict on the file before any decode, in the reader's own terms (for an
    // encrypted photo its cipher::ReadResult); the loader passes it on unread.
    int verdict = 0;
    int format = 0;            // the reader's word on the file's format
    bool video = false;        // a video: nothing was decoded, it shows no picture of its own
    std::exception_ptr error;  // the read threw: the file cannot be read
};

// What is decoded ahead, and where it goes.
struct PhotosAheadPlan {
    std::vector<std::string> paths;  // most wanted first
    QSize box;                       // the decode bound: the photo area in device pixels
    // The exact size a photo of this full size is drawn at; the picture is scaled to it ahead.
    std::function<QSize(QSize fullSize)> drawnSize;
};

class ScreenPhotoLoader {
public:
    // Runs on a worker thread; never throws (an error goes into ScreenPhoto::error). `stop`
    // turns true when the result is no longer wanted: a reader may skip its decode then.
    using Read = std::function<ScreenPhoto(const std::string& path, QSize box,
                                           const std::atomic_bool& stop)>;
    using Landed = std::function<void(ScreenPhoto photo)>;
    // Runs a landing that came by a queued call (the window's command boundary).
    using Deliver = std::function<void(const std::function<void()>& landing)>;

    // The pictures ahead stop at this many pictures of the whole photo area.
    static constexpr int BudgetInPictures = 3;

    ScreenPhotoLoader(QObject* context, Read read, Deliver deliver, int workers = 2);
    ~ScreenPhotoLoader();  // drops everything and joins the workers
    ScreenPhotoLoader(const ScreenPhotoLoader&) = delete;
    ScreenPhotoLoader& operator=(const ScreenPhotoLoader&) = delete;

    // Asks for the photo at `path`, decoded within `box`. A picture decoded ahead (of the file
    // as it is now) is handed to `landed` before this returns; otherwise `landed` runs later
    // on the window's thread through Deliver, unless show() or dropAll() is called meanwhile.
    void show(const std::string& path, QSize box, Landed landed);
    // Forgets the photo asked for: its read, under way, is not shown.
    void forgetShown();
    // What to decode ahead from now on; pictures ahead of another size or photo are dropped.
    void planAhead(PhotosAheadPlan plan);
    // Forgets the photo asked for and every picture ahead, and stops the reads under way.
    void dropAll();

    // How many reads started (shown and ahead), a seam for the tests.
    int reads() const;
    // The bytes of the pictures held ahead, and the most they may take.
    std::int64_t bytesAhead() const;
    std::int64_t budgetBytes() const;
    // How many paths have a picture held ahead.
    int picturesAhead() const;

    // Reads of every loader under way or with a result not yet handed over; tests wait for
    // none to be left.
    static int busy();
    // For the tests of what a window shows right after a step: each read runs on the thread
    // that asks for it, inside show(), and nothing is decoded ahead.
    static void readOnCallingThread(bool onCaller);
    static bool readsOnCallingThread();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace umbravue::fileops
