// The HEIF module's entry point: libheif is set up once, when the module is loaded.
#include "base/LazyModule.h"
#include "imaging/HeifDecoder.h"
#include "imaging/PhotoModules.h"

#include <libheif/heif.h>

UMBRAVUE_MODULE_ENTRY const void* umbravueHeifDecoder()
{
    // libheif finds its codecs here; the module is never unloaded, so neither is libheif.
    static const heif_error Init = heif_init(nullptr);
    static const umbravue::imaging::PhotoModuleDecoder Decoder{umbravue::imaging::decodeHeif};
    return Init.code == heif_error_Ok ? &Decoder : nullptr;
}
