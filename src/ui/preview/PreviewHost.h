#pragma once
// What a preview asks of the viewer that opened it. The viewers implement it, so a preview
// knows nothing else of its viewer and the includes run from the viewers to the previews.
#include "browse/PhotoList.h"

class QWidget;

namespace umbravue::ui {

class PreviewHost {
public:
    virtual QWidget& previewParent() = 0;        // the window the preview belongs to
    virtual browse::PhotoList& photoList() = 0;  // the list the sheet shows
    // A hit made a photo the list's current one: the viewer shows it. byKeyboard is false
    // for a double-click.
    virtual void showPickedPhoto(bool byKeyboard) = 0;

protected:
    ~PreviewHost() = default;
};

}  // namespace umbravue::ui
