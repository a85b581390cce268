#pragma once
// The transparent colour (tRNS chunk) of 16-bit RGB PNG photos. Qt's PNG reader announces
// such a photo with an alpha channel but lets libpng write it without one, 6 bytes a pixel
// into lines of 8: the pixels come out striped and the end of every line is memory nobody
// wrote. Such a photo is decoded without its tRNS chunk (plain 16-bit RGB, which Qt reads
// right), and the transparent colour is applied here, exactly, on the 16-bit values.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <optional>

namespace umbravue::imaging {

struct PngColourKey {
    std::uint16_t red = 0, green = 0, blue = 0;
};

// The bytes at the start of a file are enough to tell: a PNG whose header declares 16-bit RGB.
bool isDeepRgbPng(QByteArrayView head);

struct KeyedPng {
    PngColourKey key;
    QByteArray withoutKey;  // the same PNG without its tRNS chunk
};

// For a 16-bit RGB PNG with a transparent colour: the colour and the PNG without it. Nothing
// for every other file, and for one whose chunks do not hold together (the decoder reports it).
std::optional<KeyedPng> separateColourKey(QByteArrayView png);

// Makes the pixels of the key's colour fully transparent; the picture becomes Format_RGBA64.
QImage withColourKeyApplied(QImage picture, const PngColourKey& key);

}  // namespace umbravue::imaging
