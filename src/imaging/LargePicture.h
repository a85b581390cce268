#pragma once
// Memory for a large decoded picture. A photo of 24 megapixels is 96 MB of fresh memory, and
// touching it page by page (4 KiB at a time) costs as much as decoding into it. A large
// picture is therefore mapped in huge pages where the system offers them (2 MiB each), and
// given back to the system as soon as the last copy of the picture is gone.
//
// Even in huge pages, fresh memory is cleared by the system before it is handed out: for a
// run over many photos that is a fifth of the work, done again for every photo. A thread that
// works through photos one after another therefore keeps a picture's memory for its next one
// while a PictureMemoryKept lives on it.
#include <QImage>
#include <QSize>

#include <memory>

namespace umbravue::base {
class HugePageMemory;
}

namespace umbravue::imaging {

// A picture of the size and format, its contents undefined; small pictures come from the
// ordinary heap. A null image when the memory cannot be had.
QImage allocatePicture(QSize size, QImage::Format format);

// While one lives on a thread, the memory of the last large picture let go on that thread is
// kept, not given back, and the next large picture allocated there that fits in it takes it
// over: a thread keeps at most one picture's memory, the largest it needed. Made and ended
// on the same thread; the kept memory goes back to the system when it ends. Scopes nest: only
// the outermost keeps.
class PictureMemoryKept {
public:
    PictureMemoryKept();
    ~PictureMemoryKept();
    PictureMemoryKept(const PictureMemoryKept&) = delete;
    PictureMemoryKept& operator=(const PictureMemoryKept&) = delete;

private:
    std::unique_ptr<base::HugePageMemory> kept_;  // none in a nested scope
};

}  // namespace umbravue::imaging
