// umbravue-cli: encrypts, decrypts and checks photos from the command line.
#include "base/ProcessProtection.h"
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

// Ctrl+C, a closed terminal (SIGHUP) and a polite kill (SIGTERM) all end the run after the
// file in progress, so no half-written file is left. A signal the caller chose to ignore
// (nohup, a background job) stays ignored; one the caller left blocked is let through.
void stopOnSignals()
{
    sigset_t stops;
    ::sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        ::sigaction(signal, &action, nullptr);
        ::sigaddset(&stops, signal);
    }
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    umbravue::base::keepOutOfCoreDumps();
    stopOnSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const umbravue::cli::CliEnvironment env{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                                            [] { return interrupted.load(); }};
    return umbravue::cli::runCli(args, env);
}
