// The program's command line: the words it reads, and the options that answer without a
// window.
#include "app/LaunchArguments.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

using umbravue::app::LaunchRequest;
using umbravue::app::readLaunchArguments;
using Action = LaunchRequest::Action;

TEST(LaunchArguments, LockAfterTakesWholeMinutesInEitherSpelling)
{
    const struct {
        std::vector<std::string> words;
        int minutes;  // -1: a usage error
        std::vector<std::string> files;
    } cases[] = {
        {{"a.zelt"}, 10, {"a.zelt"}},
        {{"--lock-after", "3", "a.zelt"}, 3, {"a.zelt"}},
        {{"--lock-after=0"}, 0, {}},
        {{"--lock-after", "10080"}, 10080, {}},
        {{"--lock-after", "10081"}, -1, {}},
        {{"--lock-after", "-1"}, -1, {}},
        {{"--lock-after=2m"}, -1, {}},
        {{"--lock-after="}, -1, {}},
        {{"--lock-after"}, -1, {}},
        {{"--", "--lock-after", "5"}, 10, {"--lock-after", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const LaunchRequest request = readLaunchArguments(c.words);
        if (c.minutes < 0) {
            EXPECT_EQ(request.action, Action::UsageError);
            EXPECT_NE(request.error.find("--lock-after"), std::string::npos) << request.error;
        } else {
            EXPECT_EQ(request.action, Action::Open);
            EXPECT_EQ(request.lockAfterMinutes, c.minutes);
        }
        EXPECT_EQ(request.files, c.files);
    }
}

TEST(LaunchArguments, WordsBecomeFilesOptionsAnswerOrAreRefused)
{
    const struct {
        std::vector<std::string> words;
        Action action;
        std::vector<std::string> files;
    } cases[] = {
        {{}, Action::Open, {}},
        {{"b.zelt", "a.jpg"}, Action::Open, {"b.zelt", "a.jpg"}},
        {{"x.zelt", "--help"}, Action::Help, {}},
        {{"-h"}, Action::Help, {}},
        {{"--version", "--help"}, Action::Version, {}},
        {{"--", "--help", "-x.zelt"}, Action::Open, {"--help", "-x.zelt"}},
        {{"-"}, Action::Open, {"-"}},
        {{"a.zelt", "--fullscreen"}, Action::UsageError, {"a.zelt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const LaunchRequest request = readLaunchArguments(c.words);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.files, c.files);
        EXPECT_EQ(request.error.empty(), c.action != Action::UsageError);
    }
}

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs the program with `arguments` and `environment` (a shell prefix such as `env -u X`).
Outcome runProgram(const std::string& environment, const std::string& arguments)
{
    // Under AddressSanitizer the leak check stays off: the libraries under Qt keep caches to
    // the end, and a leak report would change the exit status checked here.
    const std::string command =
        environment + " ASAN_OPTIONS=detect_leaks=0 '" UMBRAVUE_APP_PATH "' " + arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) outcome.output += buffer.data();
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Help and version answer on a machine without any display: a terminal or a packaging
// script asks them before a window system exists.
TEST(LaunchArguments, HelpAndVersionPrintWithoutADisplay)
{
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb";
    const Outcome help = runProgram(noDisplay, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: umbravue [FILE...]\n", 0), 0u) << help.output;

    const Outcome version = runProgram(noDisplay, "photo.zelt --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "umbravue " UMBRAVUE_VERSION "\n");
}

TEST(LaunchArguments, AnUnknownOptionEndsWithAUsageError)
{
    const Outcome outcome = runProgram("env QT_QPA_PLATFORM=offscreen", "--slideshow a.zelt");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find("umbravue: unknown option --slideshow"), std::string::npos)
        << outcome.output;
}

}  // namespace
