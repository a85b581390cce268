#pragma once
// The mouse pointer's place on the screen, read and moved. The previews aim at thumbnails with
// the arrow keys through it; tests replace the real pointer with one of their own.
#include <QPoint>

namespace umbravue::ui {

QPoint pointerPosition();
void movePointerTo(QPoint position);

namespace seams {
// While alive, the pointer is this object's position instead of the real one.
class PointerOverride {
public:
    explicit PointerOverride(QPoint start);
    ~PointerOverride();
    PointerOverride(const PointerOverride&) = delete;
    PointerOverride& operator=(const PointerOverride&) = delete;

    QPoint position() const { return position_; }
    void moveTo(QPoint position) { position_ = position; }

private:
    QPoint position_;
    PointerOverride* previous_;
};
}  // namespace seams

}  // namespace umbravue::ui
