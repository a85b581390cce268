#pragma once
// Stepping through a photo list. The list wraps around both ways: there is no first or last
// photo at which stepping stops. With an empty list (last = −1) a forward step gives 0 and a
// back step −1; both name no photo, which the display shows as a missing file.
#include "browse/PhotoList.h"
#include "browse/Slideshow.h"

#include <vector>

namespace umbravue::browse {

void stepForward(PhotoList& list);
void stepBack(PhotoList& list);

// The photos a viewer decodes ahead while the user looks at the current one, most wanted
// first: the next one in the direction the user goes, the one behind, then the one after the
// next. Each position once, never the current one, wrapping around as a step does.
std::vector<int> positionsAhead(const PhotoList& list, Direction direction);

}  // namespace umbravue::browse
