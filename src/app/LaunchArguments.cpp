#include "app/LaunchArguments.h"

namespace umbravue::app {

LaunchRequest readLaunchArguments(const std::vector<std::string>& arguments)
{
    LaunchRequest request;
    bool filesOnly = false;
    for (const std::string& word : arguments) {
        if (filesOnly || word.empty() || word == "-" || word[0] != '-') {
            request.files.push_back(word);
        } else if (word == "--") {
            filesOnly = true;
        } else if (word == "--help" || word == "-h") {
            return {LaunchRequest::Action::Help, {}, {}};
        } else if (word == "--version") {
            return {LaunchRequest::Action::Version, {}, {}};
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
