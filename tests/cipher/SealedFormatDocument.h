#pragma once
// What the sealed format's description in docs/sealed-format.md gives a test: its test
// vectors and its reordering table, read from the document itself, so the document and the
// program cannot drift apart.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace umbravue::testing {

// One vector: its fields by name ("code (UTF-8)", "salt", "file", ...), each as written in
// the document (hex, or a decimal number).
using SealedVector = std::map<std::string, std::string>;

std::vector<SealedVector> sealedFormatVectors();
// The 113 entries of the table, in order.
std::vector<int> sealedFormatReorderTable();

std::vector<std::uint8_t> fromHex(const std::string& hex);
std::string toHex(const std::uint8_t* data, std::size_t size);

}  // namespace umbravue::testing
