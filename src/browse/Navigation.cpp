/*
 * Moves a list's position by one, wrapping from last() forward to 0 and from 0 back to last().
 */
#include "browse/Navigation.h"

namespace umbravue::browse {

void stepForward(PhotoList& list)
{
    int position = list.position() + 1;
    if (position > list.last()) position = 0;
    list.setPosition(position);
}

void stepBack(PhotoList& list)
{
    list.setPosition(list.position() == 0 ? list.last() : list.position() - 1);
}

}  // namespace umbravue::browse
