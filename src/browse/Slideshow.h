#pragma once
// The slideshow of a viewer: manual stepping or a timed show in one direction, and the
// colours of the three buttons "Назад", "Стоп", "Вперёд" that show which state is current.
// The window owns the timer and the buttons; after every action it carries out the
// returned reaction and paints buttonColours().
#include "browse/PhotoList.h"

#include <cstdint>
#include <optional>

namespace umbravue::browse {

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb NormalButtonColour{0, 240, 240};
inline constexpr Rgb ActiveButtonColour{24, 167, 153};

enum class Direction { Forward, Backward };

enum class ButtonScheme {
    Stopped,  // also shown in manual mode
    RunningForward,
    RunningBackward,
};

struct ButtonColours {
    Rgb back, stop, forward;
    friend bool operator==(const ButtonColours&, const ButtonColours&) = default;
};

ButtonColours coloursOf(ButtonScheme scheme);
// All three buttons normal: the look before the first Open action paints a scheme.
inline constexpr ButtonColours AllNormalColours{NormalButtonColour, NormalButtonColour,
                                                NormalButtonColour};

// What the window's timer must do after an action.
enum class TimerOrder {
    Keep,   // leave it as it is (running or not)
    Start,  // start it unless it runs already (a running timer keeps its wait)
    Stop,
    Restart,  // take the new interval; a running timer begins a new wait, a stopped one stays stopped
};

struct Reaction {
    bool showPhoto = false;  // the position changed: show the photo at it now
    TimerOrder timer = TimerOrder::Keep;
};

// The interval choices of the radio buttons "1" .. "20", in milliseconds.
inline constexpr int SlideshowIntervalsMs[] = {1000, 2000, 3000, 5000, 10000, 20000};
inline constexpr int StartIntervalMs = 3000;

class Slideshow {
public:
    bool manualMode() const { return manual_; }
    Direction direction() const { return direction_; }
    int intervalMs() const { return intervalMs_; }
    bool running() const { return running_; }
    // Empty until the first Open action paints a scheme.
    std::optional<ButtonScheme> scheme() const { return scheme_; }
    ButtonColours buttonColours() const { return scheme_ ? coloursOf(*scheme_) : AllNormalColours; }

    // "Вперёд" / "Назад": a step in manual mode, else the timed show starts in that direction
    // (its first step comes one interval later).
    Reaction forwardAction(PhotoList& list);
    Reaction backAction(PhotoList& list);
    // "Стоп": nothing in manual mode; else the timer stops and the direction stays.
    Reaction stopAction();
    // One timer tick: a step in the current direction.
    Reaction tick(PhotoList& list);
    // A radio button "1" .. "20" checked: timed mode with that interval; nothing starts or stops.
    Reaction chooseInterval(int intervalMs);
    // "Руч." checked: the timer stops, manual mode, stopped colours.
    Reaction chooseManual();
    // After a folder was opened: stop, direction forward, and in timed mode start at once
    // unless the list holds exactly one photo.
    Reaction folderOpened(const PhotoList& list);

private:
    Reaction startOrStep(PhotoList& list, Direction direction);

    bool manual_ = true;
    Direction direction_ = Direction::Forward;
    int intervalMs_ = StartIntervalMs;
    bool running_ = false;
    std::optional<ButtonScheme> scheme_;
};

}  // namespace umbravue::browse
