#pragma once
// What a video shows where a photo would: until its frames are drawn, a neutral dark grey
// picture of the common 16:9 shape; over it, as over a frame of the video in a sheet cell, a
// small play mark that tells a video from a photo at a glance.
#include <QImage>
#include <QSize>

namespace umbravue::imaging {

// The size the neutral picture stands in for: a 720p frame, fitted like a photo of that size.
inline constexpr QSize VideoPlaceholderSize(1280, 720);

// The neutral picture of `size` with the play mark in its middle; Format_RGB32.
QImage videoPlaceholder(QSize size = VideoPlaceholderSize);

// Draws the play mark in the middle of `picture`: a light disc a quarter of its shorter side
// across, with a dark triangle pointing right.
void drawPlayMark(QImage& picture);

}  // namespace umbravue::imaging
