/*
 * Checks the slideshow's control logic without a window or a clock. Button presses, mode choices
 * and opened folders go in as calls, and each Reaction tells the caller whether to show a photo
 * and what to do with its timer. The tests call tick themselves in place of that timer. The
 * current photo is kept in the PhotoList passed to the calls, while the mode, direction and
 * running state stay in the Slideshow.
 */
#include "browse/Slideshow.h"

#include <gtest/gtest.h>

#include <string>

namespace umbravue::browse {
namespace {

PhotoList fivePhotos()
{
    PhotoList list;
    for (int i = 0; i < 5; ++i) list.append(std::to_string(i) + ".jpg");
    return list;
}

// Short names for the tables below, where the colours stand in the order back, stop, forward.
constexpr Rgb N = NormalButtonColour, A = ActiveButtonColour;

TEST(Slideshow, SchemesColourTheCurrentButton)
{
    EXPECT_EQ(coloursOf(ButtonScheme::Stopped), (ButtonColours{N, A, N}));
    EXPECT_EQ(coloursOf(ButtonScheme::RunningForward), (ButtonColours{N, N, A}));
    EXPECT_EQ(coloursOf(ButtonScheme::RunningBackward), (ButtonColours{A, N, N}));
    EXPECT_EQ(N, (Rgb{0, 240, 240}));
    EXPECT_EQ(A, (Rgb{24, 167, 153}));
    // Before a folder is opened no button is highlighted, which differs from the stopped scheme
    // with its coloured stop button.
    const Slideshow fresh;
    EXPECT_EQ(fresh.buttonColours(), AllNormalColours);
    EXPECT_TRUE(fresh.manualMode());
    EXPECT_EQ(fresh.intervalMs(), 3000);
}

// In manual mode the forward and back buttons move the position at once, wrapping from 4 to 0 and
// back again, and leave the timer alone.
TEST(Slideshow, ManualModeStepsByHandAndStopDoesNothing)
{
    PhotoList list = fivePhotos();
    Slideshow show;
    show.folderOpened(list);
    list.setPosition(4);
    const Reaction forward = show.forwardAction(list);
    EXPECT_TRUE(forward.showPhoto);
    EXPECT_EQ(forward.timer, TimerOrder::Keep);
    EXPECT_EQ(list.position(), 0);
    EXPECT_TRUE(show.backAction(list).showPhoto);
    EXPECT_EQ(list.position(), 4);

    const Reaction stop = show.stopAction();
    EXPECT_FALSE(stop.showPhoto);
    EXPECT_EQ(stop.timer, TimerOrder::Keep);
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::Stopped));
}

TEST(Slideshow, TimedBackwardStartsWithoutAStepAndWrapsOnTicks)
{
    PhotoList list = fivePhotos();
    Slideshow show;
    show.folderOpened(list);
    // Choosing an interval switches to timed mode but doesn't start the show; a direction button
    // has to do that.
    EXPECT_EQ(show.chooseInterval(2000).timer, TimerOrder::Restart);
    EXPECT_FALSE(show.running());
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::Stopped));

    // In timed mode the button just sets the direction and starts the timer. The position stays 0
    // until the first tick, which wraps it to 4.
    const Reaction back = show.backAction(list);
    EXPECT_FALSE(back.showPhoto);
    EXPECT_EQ(back.timer, TimerOrder::Start);
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::RunningBackward));

    EXPECT_TRUE(show.tick(list).showPhoto);
    EXPECT_EQ(list.position(), 4);
    show.tick(list);
    EXPECT_EQ(list.position(), 3);

    // Stop keeps the direction; "Вперёд" turns it.
    EXPECT_EQ(show.stopAction().timer, TimerOrder::Stop);
    EXPECT_EQ(show.direction(), Direction::Backward);
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::Stopped));
    // Starting forward doesn't step either, so the single tick after it moves the position from 3
    // to 4.
    show.forwardAction(list);
    show.tick(list);
    EXPECT_EQ(list.position(), 4);
}

TEST(Slideshow, ManualChoiceStopsARunningShow)
{
    PhotoList list = fivePhotos();
    Slideshow show;
    // The interval has to be chosen before the folder is opened, because opening starts the show
    // only in timed mode.
    show.chooseInterval(5000);
    show.folderOpened(list);  // timed mode: starts forward at once
    EXPECT_TRUE(show.running());
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::RunningForward));

    EXPECT_EQ(show.chooseManual().timer, TimerOrder::Stop);
    EXPECT_FALSE(show.running());
    EXPECT_TRUE(show.manualMode());
    EXPECT_EQ(show.buttonColours(), coloursOf(ButtonScheme::Stopped));
    // One step from 0 to 1 shows that forward is a manual step again and that the stopped show had
    // not moved the list.
    EXPECT_TRUE(show.forwardAction(list).showPhoto);
    EXPECT_EQ(list.position(), 1);
}

TEST(Slideshow, OpeningAFolderStopsAndRestartsForward)
{
    // In timed mode a single photo doesn't start the show, as there is nothing to change to, yet
    // an empty list does.
    const struct {
        bool timed;
        int photos;
        bool runs;
    } cases[] = {
        {false, 5, false},
        {true, 5, true},
        {true, 1, false},
        {true, 0, true},
    };
    for (const auto& c : cases) {
        PhotoList list;
        for (int i = 0; i < c.photos; ++i) list.append(std::to_string(i));
        Slideshow show;
        if (c.timed) show.chooseInterval(1000);
        // In the timed rows this leaves a show running backward, so the checks below prove that
        // opening a folder turns it forward again.
        show.backAction(list);  // a backward run or step before the open
        const Reaction opened = show.folderOpened(list);
        EXPECT_EQ(show.running(), c.runs) << c.timed << " " << c.photos;
        EXPECT_EQ(opened.timer, c.runs ? TimerOrder::Start : TimerOrder::Stop);
        EXPECT_EQ(show.direction(), Direction::Forward);
        EXPECT_EQ(show.buttonColours(),
                  coloursOf(c.runs ? ButtonScheme::RunningForward : ButtonScheme::Stopped));
    }
}

}  // namespace
}  // namespace umbravue::browse
