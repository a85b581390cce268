#pragma once
// The system's error (an errno value) in the Russian words the windows show: the program's
// own for the errors users meet most (no space, read-only disk, no access...), the system's
// in a Russian locale for the rarer ones, else a Russian text with the number. The
// command-line companion keeps the system's English (FileError::what()).
#include <string>

namespace umbravue::base {

std::string systemErrorWords(int value);

}  // namespace umbravue::base
