/*
 * Reading and moving the pointer both go through one shared override pointer, and reach the real
 * cursor while it is null. Each override remembers the one before it, so nested overrides must be
 * destroyed in reverse order.
 */
#include "ui/services/Pointer.h"

#include <QCursor>

namespace umbravue::ui {

namespace {

seams::PointerOverride*& activeOverride()
{
    static seams::PointerOverride* active = nullptr;
    return active;
}

}  // namespace

QPoint pointerPosition()
{
    if (const seams::PointerOverride* fake = activeOverride()) return fake->position();
    return QCursor::pos();
}

void movePointerTo(QPoint position)
{
    if (seams::PointerOverride* fake = activeOverride()) {
        fake->moveTo(position);
        return;
    }
    QCursor::setPos(position);
}

namespace seams {

PointerOverride::PointerOverride(QPoint start) : position_(start), previous_(activeOverride())
{
    activeOverride() = this;
}

PointerOverride::~PointerOverride()
{
    // Null after the outermost override, which brings the real cursor back.
    activeOverride() = previous_;
}

}  // namespace seams

}  // namespace umbravue::ui
