#pragma once
// The command-line companion: encrypt, decrypt and check encrypted photos without windows,
// on the same module code the windows use.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace umbravue::cli {

enum ExitStatus {
    AllDone = 0,
    SomePassedOver = 1,
    UsageOrInputError = 2,
    DiskFull = 3,  // the run stopped at the first file there was no room for
};

struct CliEnvironment {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;           // progress lines only on a terminal
    std::function<bool()> stopRequested;  // Ctrl+C: stop before the next file
};

// args without the program name: the command and its arguments.
int runCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace umbravue::cli
