#pragma once
// Files the companion's tests write and read whole.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace umbravue::cli {

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void spit(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that differ from seed to seed, standing in for a photo.
inline std::string somePhoto(int seed, std::size_t length)
{
    std::string bytes(length, '\0');
    unsigned state = 2166136261u + static_cast<unsigned>(seed);
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

}  // namespace umbravue::cli
