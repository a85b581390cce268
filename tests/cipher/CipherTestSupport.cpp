/*
 * Supplies the cipher tests with key tables, repeatable photo bytes, whole-file access and
 * temporary folders. Helpers that can't do their work throw, so a broken setup stops the test
 * instead of giving misleading results. Only the removal of a temporary folder ignores errors.
 */
#include "CipherTestSupport.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace umbravue::testing {

cipher::KeyTables keysFor(std::u16string_view code)
{
    cipher::KeyTables keys;
    if (!cipher::buildKeyTables(code, keys))
        throw std::runtime_error("test code has no counted unit");
    return keys;
}

std::string sha256Hex(std::span<const std::uint8_t> data)
{
    const QByteArrayView bytes(data.data(), static_cast<qsizetype>(data.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::vector<std::uint8_t> photoBytes(std::size_t length, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    // Once zero, an xorshift state stays zero; the constant keeps small seeds and lengths away
    // from that start.
    std::uint32_t state = 0x9E3779B9u ^ seed ^ static_cast<std::uint32_t>(length);
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators pass on every byte, while formatted ones would skip white space.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

cipher::KeyTables keysWithDigits(const std::vector<std::pair<std::size_t, std::uint8_t>>& digits)
{
    std::vector<std::uint8_t> copy(cipher::KeyCopyLength, 0);
    // Positions must lie between 1 and KeyCopyLength; the pair {1, 5} sets copy[0] to 5.
    for (const auto& [position, digit] : digits) copy[position - 1] = digit;
    cipher::KeyTables keys;
    keys.installKeyCopy(copy);
    keys.codeEntered = true;
    return keys;
}

TempFolder::TempFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "umbravue-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    // mkdtemp fills in the X characters inside the string, so the path is taken only after the
    // call.
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // A folder that a test made read-only couldn't be emptied, so the owner's rights come back
    // first. The error_code forms keep the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

}  // namespace umbravue::testing
