#pragma once
// The GIF module: giflib's quantizer and writer. It is loaded by encodeGifToMemory() when the
// first GIF is written, so the program does not load giflib at start.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace umbravue::imaging {

// What the module gives the program.
struct GifWriter {
    bool (*encode)(const QImage& image, QByteArray* out, QString* error);
};
inline constexpr char GifModuleEntry[] = "umbravueGifWriter";

// Inside the module: encodeGifToMemory() as GifEncoder.h describes it.
bool encodeGifWithGiflib(const QImage& image, QByteArray* out, QString* error);

}  // namespace umbravue::imaging
