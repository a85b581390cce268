// The JPEG XL module's entry point.
#include "base/LazyModule.h"
#include "imaging/JpegXlDecoder.h"
#include "imaging/PhotoModules.h"

UMBRAVUE_MODULE_ENTRY const void* umbravueJpegXlDecoder()
{
    static const umbravue::imaging::PhotoModuleDecoder Decoder{umbravue::imaging::decodeJpegXl};
    return &Decoder;
}
