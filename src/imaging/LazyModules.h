#pragma once
// The image platform's modules that are loaded when they are first needed (base/LazyModule.h).
// Each call gives the module's table, or null with the text the user reads in *error when the
// module, or a library it needs, cannot be loaded.
#include <QString>

namespace umbravue::imaging {

struct MetafileRenderers;
struct GifWriter;
struct PhotoModuleDecoder;
struct CameraRawModule;
struct VideoModule;

const MetafileRenderers* metafileRenderers(QString* error);
const GifWriter* gifWriter(QString* error);
const PhotoModuleDecoder* heifDecoder(QString* error);
const PhotoModuleDecoder* jpegXlDecoder(QString* error);
const CameraRawModule* cameraRawModule(QString* error);
const VideoModule* videoModule(QString* error);

}  // namespace umbravue::imaging
