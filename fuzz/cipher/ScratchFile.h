#pragma once
// The readers under fuzzing take a path: each input goes into one temporary file, made once
// per process and rewritten for every input.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace umbravue::fuzz {

// The path of the scratch file, holding the bytes given; empty when it could not be written.
inline std::string scratchFileHolding(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "umbravue-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        return pattern;
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return {};
    const bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole ? path : std::string();
}

}  // namespace umbravue::fuzz
