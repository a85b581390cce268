#pragma once
// The photo the program is started with, decoded on a thread of its own while the windows are
// built, so that the window showing it finds it decoded. decodePhotoFile hands it over when it
// is asked for the same file within the same box; nothing else ever sees it, and a request for
// anything else leaves it to be dropped. One at a time.
#include "imaging/PhotoDecoder.h"

#include <QSize>
#include <QString>

#include <future>
#include <optional>

namespace umbravue::imaging {

class PhotoDecodedAhead {
public:
    // Starts reading and decoding the file, fitted within the box, at once.
    PhotoDecodedAhead(const QString& path, QSize box);
    // Waits for the decode and drops what it gave, unless it was handed over.
    ~PhotoDecodedAhead();
    PhotoDecodedAhead(const PhotoDecodedAhead&) = delete;
    PhotoDecodedAhead& operator=(const PhotoDecodedAhead&) = delete;

    // True once the file is read and decoded (or handed over).
    bool ended() const;

    // The photo decoded ahead when it is this file within this box, once it is decoded;
    // otherwise nothing. Either way it is given out once at most.
    static std::optional<DecodedPhoto> take(const QString& path, QSize box);

private:
    QString path_;
    QSize box_;
    std::future<DecodedPhoto> decoded_;  // guarded by the module's mutex
};

}  // namespace umbravue::imaging
