/*
 * Fills photo lists with made-up paths and checks how they grow, reset and answer bad indexes,
 * then how positions move within them. The navigation tests set a position first, because the
 * functions under test start from the position stored in the list. Stepping changes that position,
 * while looking ahead returns a vector of positions.
 */
#include "browse/PhotoList.h"
#include "browse/Navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace umbravue::browse {
namespace {

PhotoList listOf(int count)
{
    PhotoList list;
    for (int i = 0; i < count; ++i) list.append("/photos/" + std::to_string(i) + ".zelt");
    return list;
}

TEST(PhotoList, GrowsInStepsOfOneThousandAndKeepsOrder)
{
    PhotoList list;
    EXPECT_EQ(list.capacity(), 1000u);
    EXPECT_EQ(list.last(), -1);
    // These appends fill the first block exactly, so photo 1001 is the one that takes the capacity
    // from 1000 to 2000.
    for (int i = 0; i < 1000; ++i) list.append(std::to_string(i));
    EXPECT_EQ(list.capacity(), 1000u);
    list.append("1000");
    EXPECT_EQ(list.capacity(), 2000u);
    EXPECT_EQ(list.count(), 1001);
    EXPECT_EQ(list.last(), 1000);
    for (int i = 0; i <= 1000; ++i) ASSERT_EQ(list.pathAt(i), std::to_string(i));

    // A position other than 0 is needed here, or the reset by clear() would not show.
    list.setPosition(7);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.last(), -1);
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(list.capacity(), 1000u);
}

TEST(PhotoList, PathOutsideTheListIsEmpty)
{
    const PhotoList list = listOf(3);
    // Index 3 is the first one past three photos; -1 is what last() gives for an empty list.
    for (int index : {-1, 3, 1000, -1000}) EXPECT_TRUE(list.pathAt(index).empty()) << index;
    EXPECT_TRUE(PhotoList().currentPath().empty());
}

// The next one in the direction of travel first, then the one behind, then the one after
// the next; wrapping, each once, never the current photo.
TEST(Navigation, PositionsAheadFollowTheDirection)
{
    struct Case {
        int count, position;
        Direction direction;
        std::vector<int> ahead;
    };
    // Neighbours that coincide are listed once: with 3 photos at 0, two ahead is 2, which is also
    // the one behind, so only {1, 2} remains.
    const Case cases[] = {
        {5, 1, Direction::Forward, {2, 0, 3}}, {5, 1, Direction::Backward, {0, 2, 4}},
        {5, 4, Direction::Forward, {0, 3, 1}}, {5, 0, Direction::Backward, {4, 1, 3}},
        {3, 0, Direction::Forward, {1, 2}},    {2, 1, Direction::Forward, {0}},
        {1, 0, Direction::Forward, {}},        {0, 0, Direction::Forward, {}},
        {4, 4, Direction::Forward, {}},  // a position that names no photo
    };
    for (const Case& test : cases) {
        PhotoList list = listOf(test.count);
        list.setPosition(test.position);
        EXPECT_EQ(positionsAhead(list, test.direction), test.ahead)
            << test.count << " photos at " << test.position;
    }
}

TEST(Navigation, WrapsAroundInBothDirections)
{
    const struct {
        int count, from;
        bool forward;
        int expected;
    } cases[] = {
        {5, 4, true, 0},  {5, 0, false, 4}, {5, 2, true, 3},   {5, 2, false, 1}, {1, 0, true, 0},
        {1, 0, false, 0}, {0, 0, true, 0},  {0, 0, false, -1},  // empty list: both name no photo
        {5, 5, true, 0},  {5, 5, false, 4},  // from "not found" (position = count)
    };
    // Stepping back from 0 lands on count - 1, which is 4 for five photos and -1 for none.
    for (const auto& c : cases) {
        PhotoList list = listOf(c.count);
        list.setPosition(c.from);
        if (c.forward)
            stepForward(list);
        else
            stepBack(list);
        EXPECT_EQ(list.position(), c.expected)
            << c.count << " photos, from " << c.from << (c.forward ? " forward" : " back");
    }
}

}  // namespace
}  // namespace umbravue::browse
