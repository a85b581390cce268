#pragma once
// Every colour of the windows, in one place. The panels used as buttons take theirs from the
// slideshow's colour schemes.
#include "browse/Slideshow.h"

#include <QColor>

namespace umbravue::ui {

inline QColor toQColor(browse::Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// A button at rest, and the bar that holds the buttons.
inline const QColor ButtonNormalColor = toQColor(browse::NormalButtonColour);

// Behind the photo in each viewer.
inline const QColor MainViewColor(35, 71, 71);
inline const QColor PlainViewColor(2, 55, 68);

// The dialogs: the code window, and the help window with its text.
inline const QColor CodeWindowBackground(0, 102, 204);
inline const QColor HelpWindowBackground(146, 250, 203);
inline const QColor HelpTextBackground(125, 255, 190);

// The tool windows.
inline const QColor ToolBackground(212, 208, 200);

// The preview: its legend, and the thumbnail sheet.
inline const QColor PreviewLegendColor(20, 166, 173);
inline const QColor SheetBackground(204, 230, 230);
inline const QColor SheetFrameColor(20, 166, 173);
// The outline of the cell the arrow keys aim at where the pointer cannot be moved.
inline const QColor SheetHighlightColor(230, 110, 20);

}  // namespace umbravue::ui
