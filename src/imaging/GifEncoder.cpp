/*
 * Forwards each call to the loaded GIF writer; with no writer the result is false and out empty.
 */
#include "imaging/GifEncoder.h"

#include "imaging/GifWriter.h"
#include "imaging/LazyModules.h"

namespace umbravue::imaging {

bool encodeGifToMemory(const QImage& image, QByteArray* out, QString* error)
{
    out->clear();
    const GifWriter* writer = gifWriter(error);
    return writer && writer->encode(image, out, error);
}

}  // namespace umbravue::imaging
