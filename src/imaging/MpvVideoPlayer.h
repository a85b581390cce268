#pragma once
// The video module's player over libmpv (defined in the module).
#include "imaging/VideoPlayback.h"

namespace umbravue::imaging {

std::unique_ptr<VideoPlayer> openMpvVideoPlayer(VideoOpening opening,
                                                std::function<void()> changed);
VideoStill mpvVideoStill(QIODevice& device, QSize box, double atSeconds);

}  // namespace umbravue::imaging
