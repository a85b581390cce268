/*
 * Turns the words of a command line into one LaunchRequest in a single pass from left to right.
 * Files and the lock time are gathered as they come, help and version leave the loop at once, and
 * the first mistake is remembered while reading goes on. The outcome depends only on the words
 * passed in, so main can read once before Qt starts and again after Qt has taken its own options
 * out.
 */
#include "app/LaunchArguments.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace umbravue::app {

namespace {

constexpr int MostLockAfterMinutes = 7 * 24 * 60;  // a week

// Whole minutes in decimal digits, within the range; nothing otherwise.
std::optional<int> minutesOf(const std::string& text)
{
    // Five digits at most keep the number below 100000, so std::stoi can neither overflow nor
    // throw. "00010" still reads as 10, while "000010" is refused for its length.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int minutes = std::stoi(text);
    return minutes <= MostLockAfterMinutes ? std::optional(minutes) : std::nullopt;
}

}  // namespace

LaunchRequest readLaunchArguments(const std::vector<std::string>& arguments)
{
    LaunchRequest request;
    bool filesOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An empty word and a lone "-" count as files, which also makes word[0] safe to read here.
        if (filesOnly || word.empty() || word == "-" || word[0] != '-') {
            request.files.push_back(word);
        } else if (word == "--lock-after" || word.starts_with("--lock-after=")) {
            const bool joined = word.size() > std::string_view("--lock-after").size();
            // Only the separate form advances i, taking the next word as the value whatever it
            // looks like.
            if (!joined && ++i == arguments.size()) {
                if (request.error.empty()) request.error = "--lock-after needs a number of minutes";
                break;
            }
            // "--lock-after=" leaves an empty value, which minutesOf refuses.
            const std::string value = joined ? word.substr(word.find('=') + 1) : arguments[i];
            if (const std::optional<int> minutes = minutesOf(value))
                request.lockAfterMinutes = *minutes;
            else if (request.error.empty())
                request.error = "--lock-after takes whole minutes from 0 to " +
                                std::to_string(MostLockAfterMinutes) + ", not " + value;
        } else if (word == "--") {
            filesOnly = true;
        } else if (word == "--help" || word == "-h") {
            // Drops files and errors gathered so far, so "--bogus --help" still prints the help.
            return {LaunchRequest::Action::Help, {}, {}, DefaultLockAfterMinutes};
        } else if (word == "--version") {
            return {LaunchRequest::Action::Version, {}, {}, DefaultLockAfterMinutes};
        } else if (request.error.empty()) {
            request.error = "unknown option " + word;
        }
    }
    if (!request.error.empty()) request.action = LaunchRequest::Action::UsageError;
    return request;
}

std::string launchHelpText()
{
    return "usage: umbravue [FILE...]\n"
           "Keeps photos private: encrypts photos with your code into .zelt files and shows\n"
           "them decrypted in memory only.\n"
           "\n"
           "FILE  an encrypted photo (.zelt) opens in the main window, after the code window\n"
           "      when no code was entered yet; an ordinary photo opens in the plain viewer.\n"
           "      The photo's folder is listed for browsing. Of several files the first opens.\n"
           "\n"
           "  --lock-after MINUTES  lock after so many minutes without input in the\n"
           "              program's windows while no slideshow or run goes on (default 10,\n"
           "              0 never); it also locks when the screen locks or the machine sleeps.\n"
           "              Locked, it forgets the code and drops every decrypted photo.\n"
           "  -h, --help  print this help and end\n"
           "  --version   print the version and end\n"
           "\n"
           "umbravue-cli encrypts, decrypts and checks photos without windows.\n";
}

std::string launchVersionText()
{
    return std::string("umbravue ") + UMBRAVUE_VERSION + "\n";
}

}  // namespace umbravue::app
