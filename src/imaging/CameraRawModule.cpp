// The camera RAW module's entry point.
#include "imaging/CameraRawModule.h"

#include "base/LazyModule.h"
#include "imaging/PhotoModules.h"

UMBRAVUE_MODULE_ENTRY const void* umbravueCameraRawDecoder()
{
    static const umbravue::imaging::CameraRawModule Module{umbravue::imaging::decodeCameraRaw};
    return &Module;
}
