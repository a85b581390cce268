#pragma once
// Decoding of every photo format the program lists. The format is always taken from the
// content, never from the file name. Nothing here throws for a bad photo: a missing or
// undecodable one gives an empty image, a 0 x 0 size and a text that says why.
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

namespace umbravue::imaging {

struct DecodedPhoto {
    // The pixels, upright, at full size or fitted into the requested box; in a drawable
    // format (see DrawableFormat.h), every byte of them written by the decode.
    QImage image;
    QSize fullSize;  // size after EXIF orientation, before any scaling; 0 x 0 on failure
    QString error;   // why decoding failed; empty on success
    bool ok() const { return !image.isNull(); }
};

// Photos announcing more pixels than this are refused before anything is allocated: a few
// bytes of a crafted file must not make the program ask for gigabytes. 200 megapixels covers
// the largest camera photos and panoramas (an 800 MB 32-bit image).
inline constexpr std::int64_t MaxPhotoPixels = 200'000'000;

// An empty box means full size. Otherwise the photo is decoded to fit within the box with its
// proportions kept; it is never enlarged. JPEG photos are shrunk while they are decoded.
// The photo the program was started with may have been decoded ahead (PhotoDecodedAhead.h).
DecodedPhoto decodePhotoFile(const QString& path, QSize box = {});
// The same, always read and decoded here and now.
DecodedPhoto decodePhotoFileAsItIs(const QString& path, QSize box = {});

// Decodes bytes held in memory (a decrypted photo). They are read in place: no copy of them is
// kept and nothing is written to disk.
DecodedPhoto decodePhotoBytes(QByteArrayView bytes, QSize box = {});

// Decodes what a random-access device gives from its current position, reading it as the
// decoder goes (a photo deciphered while it is read). Whatever this reads from the device
// into buffers of its own is wiped afterwards; the device must not buffer either.
DecodedPhoto decodePhotoDevice(QIODevice& device, QSize box = {});

// The size a photo of fullSize gets when fitted into box (never larger than fullSize; an empty
// box gives fullSize).
QSize fitWithin(QSize fullSize, QSize box);

}  // namespace umbravue::imaging
