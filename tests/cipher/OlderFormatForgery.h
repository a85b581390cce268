#pragma once
// A photo file of the older format forged without the code, the way an attacker makes one:
// its transform toggles bits that depend only on the code, each byte's position and the
// file's length, so one known photo XOR its file gives the pattern, and the pattern XOR
// another photo of the same length gives a file that opens as that photo under the code.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace forgery_test {

// The older file's header: a 7-byte check block, the extension's length and 6 bytes of it.
inline constexpr std::size_t OlderHeaderLength = 14;

// `knownFile` is `knownPlain` in the older format under some code; the result opens under
// that code as `wanted`, which must be as long as `knownPlain`, with the known extension.
inline std::string forgeOlderFormat(const std::string& knownPlain, const std::string& knownFile,
                                    const std::string& wanted)
{
    if (wanted.size() != knownPlain.size() ||
        knownFile.size() != OlderHeaderLength + knownPlain.size())
        throw std::invalid_argument("a forgery needs photos of one length");
    std::string forged = knownFile;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        forged[OlderHeaderLength + i] =
            char(knownFile[OlderHeaderLength + i] ^ knownPlain[i] ^ wanted[i]);
    return forged;
}

}  // namespace forgery_test
