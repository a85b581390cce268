/*
 * Loads optional image modules on demand and hands out their function tables. Each accessor keeps
 * its load result in its own static, so a failure is remembered too: later calls return null and
 * write the text again without another attempt.
 */
#include "imaging/LazyModules.h"

#include "base/LazyModule.h"
#include "imaging/CameraRawModule.h"
#include "imaging/GifWriter.h"
#include "imaging/MetafileRenderers.h"
#include "imaging/PhotoModules.h"
#include "imaging/VideoPlayback.h"

namespace umbravue::imaging {

namespace {

// What could not be loaded, in the loader's words: they name the missing library.
QString notLoadedText(const char* what, const base::ModuleLoad& module)
{
    // Both values go into one arg call, so a "%1" inside the loader's message is not substituted
    // again.
    return QStringLiteral("%1: не загружается модуль (%2)")
        .arg(QString::fromUtf8(what), QString::fromStdString(module.error));
}

// The cast is unchecked: Table must be the type the module's entry function returns. On success
// *error stays untouched; on failure error must not be null.
template <typename Table>
const Table* tableOf(const base::ModuleLoad& module, const char* what, QString* error)
{
    if (!module.table) *error = notLoadedText(what, module);
    return static_cast<const Table*>(module.table);
}

}  // namespace

const MetafileRenderers* metafileRenderers(QString* error)
{
    // Simultaneous first calls load once; the others wait for the static's initialisation.
    static const base::ModuleLoad Metafiles =
        base::loadModule(UMBRAVUE_METAFILES_FILE, MetafileModuleEntry);
    return tableOf<MetafileRenderers>(Metafiles, "Метафайлы WMF и EMF не читаются", error);
}

const GifWriter* gifWriter(QString* error)
{
    static const base::ModuleLoad Gif = base::loadModule(UMBRAVUE_GIF_FILE, GifModuleEntry);
    return tableOf<GifWriter>(Gif, "GIF не записывается", error);
}

const PhotoModuleDecoder* heifDecoder(QString* error)
{
    static const base::ModuleLoad Heif = base::loadModule(UMBRAVUE_HEIF_FILE, HeifModuleEntry);
    return tableOf<PhotoModuleDecoder>(Heif, "Фотографии HEIF и AVIF не читаются", error);
}

const CameraRawModule* cameraRawModule(QString* error)
{
    static const base::ModuleLoad Raw = base::loadModule(UMBRAVUE_RAW_FILE, CameraRawModuleEntry);
    return tableOf<CameraRawModule>(Raw, "Снимки камер (RAW) не читаются", error);
}

// Shares its table type with heifDecoder, so the compiler would not notice swapped entry names.
const PhotoModuleDecoder* jpegXlDecoder(QString* error)
{
    static const base::ModuleLoad JpegXl = base::loadModule(UMBRAVUE_JXL_FILE, JpegXlModuleEntry);
    return tableOf<PhotoModuleDecoder>(JpegXl, "JPEG XL не читается", error);
}

const VideoModule* videoModule(QString* error)
{
    static const base::ModuleLoad Video = base::loadModule(UMBRAVUE_VIDEO_FILE, VideoModuleEntry);
    return tableOf<VideoModule>(Video, "Видео не воспроизводится", error);
}

}  // namespace umbravue::imaging
