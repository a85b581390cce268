#pragma once
// The benches' peers are run only where they are installed: this finds one on PATH.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace umbravue::bench {

// The full path of the program in the first folder of PATH that has it, or "".
inline std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace umbravue::bench
