#pragma once
// Stepping through a photo list. The list wraps around both ways: there is no first or last
// photo at which stepping stops. With an empty list (last = −1) a forward step gives 0 and a
// back step −1; both name no photo, which the display shows as a missing file.
#include "browse/PhotoList.h"

namespace umbravue::browse {

void stepForward(PhotoList& list);
void stepBack(PhotoList& list);

}  // namespace umbravue::browse
