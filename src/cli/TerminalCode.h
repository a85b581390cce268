#pragma once
// Asks for the code on the controlling terminal with echo off, so it never shows on the
// screen, in the shell history or in the process list.
#include "cipher/CodeTextFile.h"

#include <optional>

namespace umbravue::cli {

// nullopt when there is no terminal to ask on.
std::optional<cipher::SecretText> askCodeOnTerminal();

}  // namespace umbravue::cli
