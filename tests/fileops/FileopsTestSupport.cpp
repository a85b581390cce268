/*
 * Makes the folders, files, keys and photos the file command tests work on, and reads back what a
 * command left. Files are handled whole: writeBytes replaces a file's content, readBytes returns
 * it, and flipByte uses both to change one byte. keysFor and photoBytes throw when they can't
 * deliver, so a broken fixture isn't taken for a wrong result.
 */
#include "FileopsTestSupport.h"

#include "cipher/SealedPhotoFile.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace umbravue::fileops::testing {

TempFolder::TempFolder(const std::filesystem::path& parent)
{
    std::random_device random;
    path_ = parent / ("umbravue-fileops-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    // Error codes are passed throughout so that a failed step throws nothing out of the
    // destructor. The loop adds the owner's rights to a folder before increment() steps into it.
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes patternBytes(std::size_t length, std::uint32_t seed)
{
    Bytes bytes(length);
    // Seed 0 starts at 1, since the shifts below would never leave a state of zero; its first
    // round gives 0x42021 and so the byte 0x21.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // A folder that isn't there gives an empty list instead of an exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A target "sealed.zelt" with ".jpg" is named "sealed.jpg" inside, whatever the source is called.
void sealFile(cipher::SealedKeyRing& ring, const std::filesystem::path& source,
              const std::filesystem::path& target, std::string_view extension)
{
    // Named inside as the window shows the file (its name with the extension), on disk as given.
    cipher::sealPhotoFile(*ring.writingKeys(CheapSealedParams), source, target,
                          target.stem().string() + std::string(extension));
}

void flipByte(const std::filesystem::path& path, std::uint64_t offset, bool fromEnd)
{
    Bytes bytes = readBytes(path);
    // at() throws for an offset outside the file. From the end, offset 0 is the last byte, so in
    // 10 bytes offset 2 is index 7.
    bytes.at(fromEnd ? bytes.size() - 1 - offset : offset) ^= 0x40;
    writeBytes(path, bytes);
}

cipher::KeyTables keysFor(std::u16string_view code)
{
    cipher::KeyTables keys;
    if (!cipher::buildKeyTables(code, keys)) throw std::logic_error("no key from the test code");
    return keys;
}

Bytes photoBytes(const char* format, int seed)
{
    QImage image(24, 16, QImage::Format_RGB32);
    // Red alone sets the seeds apart: seed 1 gives 40, seed 7 gives 280 % 256 = 24.
    image.fill(QColor(40 * seed % 256, 120, 200));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) throw std::logic_error("Qt cannot encode the test photo");
    return Bytes(encoded.begin(), encoded.end());
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

}  // namespace umbravue::fileops::testing
