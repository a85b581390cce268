/*
 * Derives the name a sealed photo's file gets on disk, and finds the name and length to show for
 * an encrypted file. hiddenFileName() goes one way only: the keyed hash cannot be turned back, so
 * the photo's name comes from the record that SealedPhotoReader opens. photoNameAndLength() picks
 * the reader by the file's format and falls back on the name on disk when no photo name was
 * recorded.
 */
#include "cipher/SealedPhotoName.h"

#include "base/FileNames.h"
#include "cipher/PhotoFormat.h"
#include "cipher/SealedPhotoFormat.h"
#include "cipher/SealedPhotoReader.h"
#include "cipher/Sodium.h"

#include <algorithm>
#include <array>
#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

namespace {

constexpr std::size_t NameHashLength = 20;  // 160 bits: 32 base32 characters
constexpr std::string_view Base32Letters = "abcdefghijklmnopqrstuvwxyz234567";
// hiddenFileName() and mayHideItsName() both rely on this sum: 20 * 8 / 5 = 32 letters, and 5 more
// for ".zelt", make 37.
static_assert(NameHashLength * 8 / 5 + base::EncryptedExtension.size() == HiddenFileNameLength);
static_assert(NameHashLength >= crypto_generichash_BYTES_MIN);

std::string base32Of(const std::array<std::uint8_t, NameHashLength>& bytes)
{
    std::string text;
    std::uint32_t bits = 0;
    int held = 0;
    for (const std::uint8_t byte : bytes) {
        // Bits already written stay above the lowest `held` ones and are masked off by & 31. For
        // the bytes FF 00 the first gives '7' and keeps 3 bits, the second gives '4' and 'a' and
        // keeps 1.
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 5) {
            held -= 5;
            text.push_back(Base32Letters[(bits >> held) & 31]);
        }
    }
    return text;  // 160 bits leave none over
}

}  // namespace

bool mayHideItsName(std::string_view fileName)
{
    constexpr std::size_t HashLetters = HiddenFileNameLength - base::EncryptedExtension.size();
    // Checked first, so that both substr() calls below stay in range.
    if (fileName.size() != HiddenFileNameLength) return false;
    const std::string_view hash = fileName.substr(0, HashLetters);
    const bool base32 = std::all_of(hash.begin(), hash.end(), [](char c) {
        return Base32Letters.find(c) != std::string_view::npos;
    });
    return base32 && base::asciiLower(fileName.substr(HashLetters)) == base::EncryptedExtension;
}

bool isRecordablePhotoName(std::string_view name)
{
    // Applied at both ends: hiddenFileName() throws for a name that fails, and openNameRecord()
    // rejects a record that holds one.
    return !name.empty() && name.size() <= PhotoNameFieldLength && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string hiddenFileName(const SealedKeys& keys, std::string_view photoName)
{
    if (!isRecordablePhotoName(photoName))
        throw std::invalid_argument("photo name cannot be recorded");
    ensureSodium();
    std::array<std::uint8_t, NameHashLength> hash{};
    const auto key = keys.nameKey.bytes();
    // The output length goes into BLAKE2b itself, so changing it, like changing the key, gives a
    // photo a different file name, and a target written earlier is no longer found.
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(photoName.data()), photoName.size(),
                       key.data(), key.size());
    return base32Of(hash) + std::string(base::EncryptedExtension);
}

std::string extensionOfPhotoName(std::string_view photoName)
{
    const std::size_t dot = photoName.rfind('.');
    // A name that only starts with a dot has no extension, as a path's extension() says.
    if (dot == std::string_view::npos || dot == 0) return {};
    // The dot is kept and only the last one counts: "a.b.JPG" gives ".jpg".
    const std::string extension = base::asciiLower(std::string(photoName.substr(dot)));
    return isRecordableExtension(extension) ? extension : std::string();
}

std::string shownNameFromFileName(const std::filesystem::path& path,
                                  std::string_view recordedExtension)
{
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // Without a dot, `dot` is npos and substr() keeps the whole name, so the extension is simply
    // appended.
    return name.substr(0, dot) + std::string(recordedExtension);
}

PhotoNameAndLength photoNameAndLength(const KeyTables& tables, SealedKeyRing& ring,
                                      const std::filesystem::path& path)
{
    PhotoNameAndLength shown;
    if (photoFormatOfFile(path) == PhotoFormat::Zelt) {
        const OpenedEncryptedPhoto photo = openEncryptedPhoto(tables, path);
        shown.result = photo.result;
        if (photo.result == ReadResult::Ok) {
            shown.name = shownNameFromFileName(path, photo.extension);
            shown.length = photo.length;
        }
        return shown;
    }
    const SealedPhotoReader reader(ring, path);
    shown.result = reader.result();
    if (reader.result() != ReadResult::Ok) return shown;
    // A recorded name is never empty, so an empty one after Ok means version 1.
    shown.nameSealed = !reader.photoName().empty();
    shown.name =
        shown.nameSealed ? reader.photoName() : shownNameFromFileName(path, reader.extension());
    shown.length = reader.size();
    return shown;
}

}  // namespace umbravue::cipher
