/*
 * Parses the format document line by line at run time, and turns hex text into bytes and back.
 * Test vectors are collected from the fenced blocks, the reordering table from the first fenced
 * block after its heading. Both lookups read the document anew through one helper, so calls share
 * no state. A document that cannot be opened throws, while a missing heading or block gives an
 * empty result.
 */
#include "SealedFormatDocument.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace umbravue::testing {

namespace {

std::vector<std::string> documentLines()
{
    std::ifstream in(UMBRAVUE_SEALED_FORMAT_DOC);
    if (!in) throw std::runtime_error("cannot read " UMBRAVUE_SEALED_FORMAT_DOC);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<SealedVector> sealedFormatVectors()
{
    const std::regex start(R"(^vector \d+$)");
    // The name is matched lazily, so the spaces that align the equals signs stay out of the key.
    const std::regex field(R"(^(\S.*?)\s+= ([0-9a-f]+)$)");
    const std::regex more(R"(^\s+([0-9a-f]+)$)");
    std::vector<SealedVector> vectors;
    std::string last;
    bool inBlock = false;
    for (const std::string& line : documentLines()) {
        std::smatch match;
        if (line.starts_with("```")) {
            inBlock = !inBlock;
        } else if (!inBlock) {
            continue;
        } else if (std::regex_match(line, start)) {
            vectors.emplace_back();
        } else if (!vectors.empty() && std::regex_match(line, match, field)) {
            last = match[1];
            vectors.back()[last] = match[2];
        } else if (!vectors.empty() && !last.empty() && std::regex_match(line, match, more)) {
            // Long values run over several indented lines: "file = 8955" followed by "  5653" is
            // stored as 89555653. Another kind of line inside the block, such as a blank one,
            // clears the name and ends the value.
            vectors.back()[last] += match[1];
        } else {
            last.clear();
        }
    }
    return vectors;
}

std::vector<int> sealedFormatReorderTable()
{
    const std::vector<std::string> lines = documentLines();
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "### The reordering table") ++i;
    while (i < lines.size() && !lines[i].starts_with("```")) ++i;
    std::vector<int> table;
    // Starts past the opening fence, which would otherwise end the loop at once.
    for (++i; i < lines.size() && !lines[i].starts_with("```"); ++i) {
        std::istringstream numbers(lines[i]);
        for (int entry = 0; numbers >> entry;) table.push_back(entry);
    }
    return table;
}

std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex: " + hex);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const std::uint8_t* data, std::size_t size)
{
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += Digits[data[i] >> 4];
        hex += Digits[data[i] & 15];
    }
    return hex;
}

}  // namespace umbravue::testing
