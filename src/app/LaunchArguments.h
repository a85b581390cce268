#pragma once
// The program's command line: `umbravue [FILE...]`, as a file manager's "open with" runs it,
// and the two options that print and end without a window.
#include <string>
#include <vector>

namespace umbravue::app {

// Minutes with no input in the program's windows after which it locks itself.
inline constexpr int DefaultLockAfterMinutes = 10;

struct LaunchRequest {
    enum class Action { Open, Help, Version, UsageError };
    Action action = Action::Open;
    std::vector<std::string> files;                  // in the order given; only the first is opened
    std::string error;                               // what is wrong, for UsageError
    int lockAfterMinutes = DefaultLockAfterMinutes;  // 0: the program never locks when idle
};

// Reads the arguments after the program name. `--help` or `-h` and `--version` win wherever
// they stand before `--`; after `--` every word is a file. Any other word beginning with `-`
// is a usage error, so Qt's own options must be taken out before the final reading.
// `--lock-after MINUTES` (or `--lock-after=MINUTES`, 0 to 10080) sets the idle lock.
LaunchRequest readLaunchArguments(const std::vector<std::string>& arguments);

std::string launchHelpText();
std::string launchVersionText();

}  // namespace umbravue::app
