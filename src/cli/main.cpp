// umbravue-cli: encrypts, decrypts and checks photos from the command line.
#include "cipher/KeyTables.h"
#include "cli/CliCommands.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int)
{
    interrupted = true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Ctrl+C ends the run after the file in progress, so no half-written file is left.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    ::sigaction(SIGINT, &action, nullptr);

    const std::vector<std::string> args(argv + 1, argv + argc);
    const umbravue::cli::CliEnvironment env{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                                            [] { return interrupted.load(); }};
    return umbravue::cli::runCli(args, env);
}
