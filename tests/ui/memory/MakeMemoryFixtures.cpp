// Makes the photos of the locked-memory test in a folder, encrypted under the session code
// in both formats, and writes the hashes of every secret the session will handle into
// patterns.bin there: the photos' file bytes, their decoded rows, the code in the forms it is
// typed and kept, and the keys derived from it. Run as its own process, so that the process
// the test searches holds nothing of them but what the program itself made.
#include "cipher/CanonicalCode.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/LockedKey.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedKeys.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "ui/memory/MemoryPatterns.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unordered_set>

using namespace memory_test;
namespace cipher = umbravue::cipher;

namespace {

QImage noisePicture(int width, int height, std::uint64_t seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    Noise noise(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = 0xff000000u | std::uint32_t(noise.next() >> 40);
    }
    return picture;
}

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

std::span<const std::uint8_t> span(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

std::span<const std::uint8_t> span(const QImage& picture)
{
    return {picture.constBits(), std::size_t(picture.sizeInBytes())};
}

// Every window of the bytes.
void addWindows(PatternSet& set, std::span<const std::uint8_t> bytes,
                const std::unordered_set<std::uint64_t>& boilerplate = {})
{
    if (bytes.size() < set.window) return;
    const RollingHash hash(set.window);
    std::uint64_t h = hash.of(bytes.data());
    for (std::size_t i = 0;; ++i) {
        if (!boilerplate.contains(h)) set.hashes.push_back(h);
        if (i + set.window >= bytes.size()) break;
        h = hash.roll(h, bytes[i], bytes[i + set.window]);
    }
}

// A key or the code: any 16 bytes of it in a row are found, wherever they lie.
PatternSet keyBytes(const char* name, std::span<const std::uint8_t> bytes)
{
    PatternSet set{name, 16, {}};
    addWindows(set, bytes);
    return set;
}

// The windows of a file of the same format and size but another picture: headers and tables
// every such file shares, which are no secret of the photo.
std::unordered_set<std::uint64_t> boilerplateOf(int width, int height, const char* format)
{
    PatternSet control{"", 64, {}};
    addWindows(control,
               span(encoded(noisePicture(width, height, PatternSeed ^ 0xdeadULL), format)));
    return {control.hashes.begin(), control.hashes.end()};
}

void writeBytes(const std::filesystem::path& path, const QByteArray& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

void writePatterns(const std::filesystem::path& path, const std::vector<PatternSet>& sets)
{
    std::ofstream out(path, std::ios::binary);
    for (const PatternSet& set : sets) {
        const std::uint64_t header[3] = {set.name.size(), set.window, set.hashes.size()};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(set.name.data(), std::streamsize(set.name.size()));
        out.write(reinterpret_cast<const char*>(set.hashes.data()),
                  std::streamsize(set.hashes.size() * sizeof(std::uint64_t)));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    const std::filesystem::path folder = argv[1];
    const std::u16string code = sessionCode();

    cipher::KeyTables tables;
    cipher::SealedKeyRing ring;
    if (!cipher::buildKeyTables(code, tables) || !ring.setCode(code)) return 1;
    // Cheap costs keep the test fast; the derivation runs through the same code at any cost.
    const auto keys = ring.writingKeys(cipher::SealedParams{1, 1024});
    cipher::LockedKey<cipher::SealedKeyLength> master;
    const umbravue::base::SecretBytes canonical = cipher::canonicalCodeBytes(code);
    cipher::deriveMasterKey(canonical, keys->salt, keys->params, master.bytes());

    // A sealed photo's file is named by the hash of its name, which is sealed inside; the
    // names are long enough to be found in memory (16 bytes in a row).
    struct Photo {
        std::string name;
        int width;
        int height;
        const char* format;
        bool sealed;
        bool rows;  // decoded whole, so its rows are what the program holds
    };
    const Photo photos[] = {
        {"1 older.zelt", 1200, 900, "JPG", false, false},
        {sealedPhotoName(0), 1200, 900, "PNG", true, true},
        {"3 older small.zelt", 40, 30, "PNG", false, true},
        {sealedPhotoName(1), 40, 30, "JPG", true, false},
    };
    PatternSet namesUtf8{"photo names sealed inside (UTF-8)", 16, {}};
    PatternSet namesUtf16{"photo names sealed inside (UTF-16)", 16, {}};
    PatternSet fileBytes{"decrypted file bytes", 64, {}};
    PatternSet rows{"decoded picture rows", 64, {}};
    std::uint64_t seed = PatternSeed;
    for (const Photo& photo : photos) {
        const QImage picture = noisePicture(photo.width, photo.height, ++seed);
        const QByteArray bytes = encoded(picture, photo.format);
        addWindows(fileBytes, span(bytes), boilerplateOf(photo.width, photo.height, photo.format));
        if (photo.rows) {
            addWindows(rows, span(picture));
            addWindows(rows, span(picture.convertToFormat(QImage::Format_RGB888)));
        }
        const std::filesystem::path plain = folder / "plain";
        writeBytes(plain, bytes);
        const std::string_view extension =
            photo.format == std::string_view("JPG") ? ".jpg" : ".png";
        if (photo.sealed) {
            cipher::sealPhotoFile(*keys, plain, folder / cipher::hiddenFileName(*keys, photo.name),
                                  photo.name);
            const QString name = QString::fromStdString(photo.name);
            addWindows(namesUtf8, span(name.toUtf8()));
            addWindows(namesUtf16, {reinterpret_cast<const std::uint8_t*>(name.utf16()),
                                    std::size_t(name.size()) * 2});
        } else
            cipher::encryptPhotoFile(tables, plain, folder / photo.name, extension);
        std::filesystem::remove(plain);
    }

    const QByteArray utf8 = QString::fromStdU16String(code).toUtf8();
    const auto* utf16 = reinterpret_cast<const std::uint8_t*>(code.data());
    PatternSet keyDigits{"older-format key digits", 64, {}};
    addWindows(keyDigits, std::span(tables.keyDigits).first(tables.keyDigits.size() / 2));
    writePatterns(folder / "patterns.bin", {
                                               keyBytes("code (UTF-8)", span(utf8)),
                                               keyBytes("code (UTF-16)", {utf16, code.size() * 2}),
                                               keyBytes("code (canonical bytes)", canonical),
                                               keyBytes("master key", master.bytes()),
                                               keyBytes("content key", keys->contentKey.bytes()),
                                               std::move(keyDigits),
                                               std::move(fileBytes),
                                               std::move(rows),
                                               std::move(namesUtf8),
                                               std::move(namesUtf16),
                                           });
    return 0;
}
