#pragma once
// Colours of the windows. The forms give their colours as 32-bit integers with the blue
// byte highest ($00BBGGRR). The panels used as buttons take their colours from the
// slideshow's colour schemes.
#include "browse/Slideshow.h"

#include <QColor>
#include <cstdint>

namespace umbravue::ui {

// 13395456 ($00CC6600) is RGB(0, 102, 204).
inline QColor colorFromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline QColor toQColor(browse::Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// A button at rest, and the bar that holds the buttons.
inline const QColor ButtonNormalColor = toQColor(browse::NormalButtonColour);

}  // namespace umbravue::ui
