#pragma once
// Shared helpers of the file command tests: temporary folders, whole-file bytes, key tables
// and real photo bytes.
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace umbravue::fileops::testing {

using Bytes = std::vector<std::uint8_t>;

class TempFolder {
public:
    explicit TempFolder(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

Bytes readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
// Bytes that only depend on length and seed.
Bytes patternBytes(std::size_t length, std::uint32_t seed = 1);
// The names in a folder, sorted; temporary files included, so a leftover shows.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

cipher::KeyTables keysFor(std::u16string_view code);

// Stored in each sealed file's header like any costs; they keep the key derivation cheap.
inline constexpr cipher::SealedParams CheapSealedParams{1, 8};
// Seals the photo at `source` as `target` with the ring's writing keys at the cheap costs.
void sealFile(cipher::SealedKeyRing& ring, const std::filesystem::path& source,
              const std::filesystem::path& target, std::string_view extension);
// Changes one byte, counted from the end of the file when `fromEnd`.
void flipByte(const std::filesystem::path& path, std::uint64_t offset, bool fromEnd = false);
// A small real JPEG ("jpeg") or PNG ("png"), different for each seed.
Bytes photoBytes(const char* format, int seed = 0);

bool runningAsRoot();

}  // namespace umbravue::fileops::testing
