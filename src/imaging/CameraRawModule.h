#pragma once
// What the camera RAW module (LibRaw, loaded when the first raw photo comes) gives the
// program. Most raw files carry a preview the camera made, usually a full-size JPEG: the
// module finds it and hands its bytes to the program's own JPEG path, which shrinks while it
// decodes.
#include "imaging/PhotoDecoder.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace umbravue::imaging {

// What the program lends the module: its JPEG path, and its rules for fitting a picture into
// a box and for the pixel formats pictures are held in, so that raw photos are sized and
// held as every other photo is. (The module sees none of the program's own functions.)
struct ProgramImaging {
    DecodedPhoto (*decodeJpeg)(QByteArrayView bytes, QSize box);
    QSize (*fitWithin)(QSize fullSize, QSize box);
    QImage (*inDrawableFormat)(QImage picture);
};

struct CameraRawModule {
    // As PhotoModuleDecoder::decode, with the program's imaging lent.
    DecodedPhoto (*decode)(QIODevice& device, QSize box, std::int64_t maxPixels,
                           const ProgramImaging& program);
};

// The module's decoder, defined in it.
DecodedPhoto decodeCameraRaw(QIODevice& device, QSize box, std::int64_t maxPixels,
                             const ProgramImaging& program);

}  // namespace umbravue::imaging
