#pragma once
// Colours of the windows. The forms give their colours as 32-bit integers with the blue
// byte highest ($00BBGGRR); the panels used as buttons share two fixed colours.
#include <QColor>
#include <cstdint>

namespace umbravue::ui {

// 13395456 ($00CC6600) is RGB(0, 102, 204).
inline QColor colorFromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A button at rest, and the bar that holds the buttons.
inline const QColor ButtonNormalColor{0, 240, 240};
// The one slideshow button whose state is current.
inline const QColor ButtonActiveColor{24, 167, 153};

}  // namespace umbravue::ui
