#pragma once
// Shared helpers of the cipher tests: key tables from a code, reproducible photo bytes, a
// temporary folder per test, whole-file reads, digests of key tables.
#include "cipher/KeyTables.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace umbravue::testing {

cipher::KeyTables keysFor(std::u16string_view code);

// Bytes that only depend on length and seed (a small xorshift generator).
std::vector<std::uint8_t> photoBytes(std::size_t length, std::uint32_t seed = 1);

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// SHA-256 of the bytes as lower-case hex (Qt's implementation).
std::string sha256Hex(std::span<const std::uint8_t> data);

// Key tables whose one key copy is given digit by digit (positions from 1); the rest zero.
cipher::KeyTables keysWithDigits(const std::vector<std::pair<std::size_t, std::uint8_t>>& digits);

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

}  // namespace umbravue::testing
