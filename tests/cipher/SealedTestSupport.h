#pragma once
// Helpers of the sealed format's tests: a key ring that counts its derivations, cheap
// derivation parameters, photos sealed from bytes (in either version) and read back whole.
#include "CipherTestSupport.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoReader.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace umbravue::testing {

// Stored in the header like any parameters; they keep the tests fast.
inline constexpr cipher::SealedParams SmallParams{1, 8};

// A key ring with a code set whose Argon2id runs are counted.
struct CountingRing {
    explicit CountingRing(std::u16string_view code);
    std::atomic<int> derivations{0};
    cipher::SealedKeyRing ring;
};

// A file of version 1, as earlier writers made them, named `name`.zelt.
std::filesystem::path sealBytes(const cipher::SealedKeys& keys, const TempFolder& dir,
                                const std::string& name, const std::vector<std::uint8_t>& plain,
                                std::string_view extension = ".jpg");
// A file of version 2, as the writers make them, under its hidden name.
std::filesystem::path sealNamedBytes(const cipher::SealedKeys& keys, const TempFolder& dir,
                                     const std::string& photoName,
                                     const std::vector<std::uint8_t>& plain);

// Record `number` of `kind` at `at` of a sealed file (its sealed bytes and tag, `length` in
// all), opened with libsodium's own call under the content key `key`, as the format's
// description says; nullopt when it does not open.
std::optional<std::vector<std::uint8_t>> openWithSodium(const std::vector<std::uint8_t>& file,
                                                        const std::uint8_t* key, std::size_t at,
                                                        std::size_t length, std::uint64_t number,
                                                        std::uint8_t kind);

// Every byte from the position on, in reads of `step` bytes.
std::vector<std::uint8_t> readRest(cipher::SealedPhotoReader& reader, std::size_t step = 4096);

}  // namespace umbravue::testing
