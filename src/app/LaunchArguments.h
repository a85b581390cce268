#pragma once
// The program's command line: `umbravue [FILE...]`, as a file manager's "open with" runs it,
// and the two options that print and end without a window.
#include <string>
#include <vector>

namespace umbravue::app {

struct LaunchRequest {
    enum class Action { Open, Help, Version, UsageError };
    Action action = Action::Open;
    std::vector<std::string> files;  // in the order given; only the first is opened
    std::string error;               // what is wrong, for UsageError
};

// Reads the arguments after the program name. `--help` or `-h` and `--version` win wherever
// they stand before `--`; after `--` every word is a file. Any other word beginning with `-`
// is a usage error, so Qt's own options must be taken out before the final reading.
LaunchRequest readLaunchArguments(const std::vector<std::string>& arguments);

std::string launchHelpText();
std::string launchVersionText();

}  // namespace umbravue::app
