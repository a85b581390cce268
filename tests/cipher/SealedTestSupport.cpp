/*
 * Makes sealed files for the tests and reads them back. Keys come from a ring that counts its
 * derivations; the two sealing helpers write a version 1 or version 2 file and return its path.
 * Reading back goes either through the cipher's own reader or through a direct libsodium call that
 * rebuilds nonce and associated data by hand, so the layout is checked independently of that
 * reader.
 */
#include "SealedTestSupport.h"

#include "base/SafeOutputFile.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"

#include <cstring>
#include <sodium.h>
#include <stdexcept>

namespace umbravue::testing {

// The callback keeps `this`, so the object must stay where it was built; its atomic member already
// rules out copying and moving.
CountingRing::CountingRing(std::u16string_view code)
    : ring([this](std::span<const std::uint8_t> codeBytes, const cipher::SealedSalt& salt,
                  cipher::SealedParams params, std::span<std::uint8_t, 32> master) {
          ++derivations;
          cipher::deriveMasterKey(codeBytes, salt, params, master);
      })
{
    if (!ring.setCode(code)) throw std::invalid_argument("a code without counted units");
}

std::filesystem::path sealBytes(const cipher::SealedKeys& keys, const TempFolder& dir,
                                const std::string& name, const std::vector<std::uint8_t>& plain,
                                std::string_view extension)
{
    const auto target = dir / (name + ".zelt");
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    // An exception here skips the commit.
    cipher::writeVersion1SealedBytes(keys, plain, extension, out);
    out.commit();
    return target;
}

std::filesystem::path sealNamedBytes(const cipher::SealedKeys& keys, const TempFolder& dir,
                                     const std::string& photoName,
                                     const std::vector<std::uint8_t>& plain)
{
    // Comes first because it throws on a name that cannot be recorded, before an output file is
    // opened.
    const auto target = dir / cipher::hiddenFileName(keys, photoName);
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    cipher::writeSealedBytes(keys, plain, photoName, out);
    out.commit();
    return target;
}

std::optional<std::vector<std::uint8_t>> openWithSodium(const std::vector<std::uint8_t>& file,
                                                        const std::uint8_t* key, std::size_t at,
                                                        std::size_t length, std::uint64_t number,
                                                        std::uint8_t kind)
{
    // The nonce is the file's 16 bytes from offset 33, then the record number, lowest byte first:
    // 258 gives 2, 1 and six zeros.
    std::uint8_t nonce[24];
    std::memcpy(nonce, &file[33], 16);
    for (int i = 0; i < 8; ++i) nonce[16 + i] = static_cast<std::uint8_t>(number >> (8 * i));
    // The clear header and the kind are authenticated with the record, so a changed header or
    // wrong kind fails like a wrong key.
    std::vector<std::uint8_t> data(file.begin(), file.begin() + 81);
    data.push_back(kind);
    // `length` includes the tag and must be at least 16, or the subtraction wraps; 280 gives 264.
    std::vector<std::uint8_t> out(length - 16);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), nullptr, nullptr, &file[at], length,
                                                   data.data(), data.size(), nonce, key) != 0)
        return std::nullopt;
    return out;
}

std::vector<std::uint8_t> readRest(cipher::SealedPhotoReader& reader, std::size_t step)
{
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> run(step);
    while (const std::size_t n = reader.read(run))
        all.insert(all.end(), run.begin(), run.begin() + std::ptrdiff_t(n));
    return all;
}

}  // namespace umbravue::testing
