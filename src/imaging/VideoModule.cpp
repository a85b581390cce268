// The video module's entry point.
#include "base/LazyModule.h"
#include "imaging/MpvVideoPlayer.h"

UMBRAVUE_MODULE_ENTRY const void* umbravueVideoModule()
{
    // The table is a function-local static, so the returned pointer stays valid after the call
    // returns.
    static const umbravue::imaging::VideoModule Module{umbravue::imaging::openMpvVideoPlayer,
                                                       umbravue::imaging::mpvVideoStill};
    return &Module;
}
