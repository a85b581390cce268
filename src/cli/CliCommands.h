#pragma once
// The command-line companion: encrypt, decrypt, check and upgrade encrypted photos without
// windows, on the same module code the windows use.
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFormat.h"
#include "cipher/SealedUpgrade.h"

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
    // The cost of the key derivation for the sealed files a run writes; tests make it small.
    cipher::SealedParams sealedParams = cipher::DefaultSealedParams;
    // Turns the code into the sealed format's keys; tests count its runs.
    cipher::SealedKeyRing::Derivation deriveKey = cipher::deriveMasterKey;
    // Told each moment of an upgrade; tests end the process there.
    std::function<void(cipher::UpgradeStep)> upgradeReached;
};

// args without the program name: the command and its arguments.
int runCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace umbravue::cli
