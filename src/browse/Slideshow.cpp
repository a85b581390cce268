/*
 * Keeps the state of a viewer's show and answers each action with a reaction for the window to
 * carry out; no timer is touched here. Manual mode turns the direction buttons into single steps
 * on the list, while timed mode only records a direction and leaves the stepping to tick().
 */
#include "browse/Slideshow.h"

#include "browse/Navigation.h"

namespace umbravue::browse {

namespace {
void step(PhotoList& list, Direction direction)
{
    if (direction == Direction::Forward)
        stepForward(list);
    else
        stepBack(list);
}

ButtonScheme runningScheme(Direction direction)
{
    return direction == Direction::Forward ? ButtonScheme::RunningForward
                                           : ButtonScheme::RunningBackward;
}
}  // namespace

ButtonColours coloursOf(ButtonScheme scheme)
{
    constexpr Rgb N = NormalButtonColour, A = ActiveButtonColour;
    switch (scheme) {
    case ButtonScheme::RunningForward:
        return {N, N, A};
    case ButtonScheme::RunningBackward:
        return {A, N, N};
    case ButtonScheme::Stopped:
        break;
    }
    // Placed after the switch so that every path returns a value.
    return {N, A, N};
}

Reaction Slideshow::startOrStep(PhotoList& list, Direction direction)
{
    // A manual step leaves direction_ and the colours as they were.
    if (manual_) {
        step(list, direction);
        return {true, TimerOrder::Keep};
    }
    direction_ = direction;
    running_ = true;
    scheme_ = runningScheme(direction);
    return {false, TimerOrder::Start};
}

Reaction Slideshow::forwardAction(PhotoList& list)
{
    return startOrStep(list, Direction::Forward);
}
Reaction Slideshow::backAction(PhotoList& list)
{
    return startOrStep(list, Direction::Backward);
}

Reaction Slideshow::stopAction()
{
    // The default reaction shows nothing and keeps the timer.
    if (manual_) return {};
    running_ = false;
    scheme_ = ButtonScheme::Stopped;
    return {false, TimerOrder::Stop};
}

Reaction Slideshow::tick(PhotoList& list)
{
    // running_ is not consulted, so a tick delivered after a stop would still step.
    step(list, direction_);
    return {true, TimerOrder::Keep};
}

Reaction Slideshow::chooseInterval(int intervalMs)
{
    // running_ and the colours stay: a show under way goes on with the new interval, and after
    // manual mode it waits for a direction button.
    manual_ = false;
    intervalMs_ = intervalMs;
    return {false, TimerOrder::Restart};
}

Reaction Slideshow::chooseManual()
{
    running_ = false;
    manual_ = true;
    scheme_ = ButtonScheme::Stopped;
    return {false, TimerOrder::Stop};
}

Reaction Slideshow::folderOpened(const PhotoList& list)
{
    running_ = false;
    direction_ = Direction::Forward;
    scheme_ = ButtonScheme::Stopped;
    // The resets above come first so that this early return leaves the stopped colours. An empty
    // list does start the timer in timed mode.
    if (manual_ || list.count() == 1) return {false, TimerOrder::Stop};
    running_ = true;
    scheme_ = ButtonScheme::RunningForward;
    return {false, TimerOrder::Start};
}

}  // namespace umbravue::browse
