#include "browse/Navigation.h"

#include <algorithm>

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

std::vector<int> positionsAhead(const PhotoList& list, Direction direction)
{
    std::vector<int> positions;
    const int count = list.count();
    if (count < 2 || list.position() < 0 || list.position() >= count) return positions;
    const int way = direction == Direction::Forward ? 1 : -1;
    for (const int offset : {way, -way, 2 * way}) {
        const int position = ((list.position() + offset) % count + count) % count;
        if (position != list.position() &&
            std::find(positions.begin(), positions.end(), position) == positions.end())
            positions.push_back(position);
    }
    return positions;
}

}  // namespace umbravue::browse
