// Makes the photos of the locked-memory test in a folder (or, given "videos", two videos),
// encrypted under the session code in both formats, and writes the hashes of every secret the
// session will handle into patterns.bin there: the photos' file bytes and decoded rows, or
// runs of the videos' bytes from their start, from late in them and from their end; the names
// sealed inside; the code in the forms it is typed and kept, and the keys derived from it. Run
// as its own process, so that the process the test searches holds nothing of them but what
// the program itself made.
#include "VideoSamples.h"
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

// A name sealed inside a file, as its UTF-8 bytes and as Qt's UTF-16 text of it.
void addName(PatternSet& utf8, PatternSet& utf16, const std::string& name)
{
    const QString text = QString::fromStdString(name);
    addWindows(utf8, span(text.toUtf8()));
    addWindows(utf16,
               {reinterpret_cast<const std::uint8_t*>(text.utf16()), std::size_t(text.size()) * 2});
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

QByteArray readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return QByteArray::fromStdString(bytes);
}

// Six seconds of noisy picture and sound, a key frame every second, its index at the front as
// phones and cameras write it; every seed gives other bytes.
QByteArray noiseVideo(const std::filesystem::path& folder, std::uint64_t seed)
{
    const std::string n = std::to_string(seed % 100000);
    const std::filesystem::path path = folder / "video.mp4";
    const bool made = umbravue::testing::runFfmpeg(
        {"-f",
         "lavfi",
         "-i",
         "testsrc2=size=320x240:rate=15:duration=6,noise=alls=30:allf=t+u:all_seed=" + n,
         "-f",
         "lavfi",
         "-i",
         "anoisesrc=duration=6:amplitude=0.2:seed=" + n,
         "-c:v",
         "libx264",
         "-pix_fmt",
         "yuv420p",
         "-g",
         "15",
         "-crf",
         "28",
         "-c:a",
         "aac",
         "-shortest",
         "-movflags",
         "+faststart",
         path.string()});
    const QByteArray bytes = made ? readBytes(path) : QByteArray();
    std::filesystem::remove(path);
    return bytes;
}

// The rows of the light (Y) plane of the frames of the video's last second, as the decoder
// gives them (ffmpeg's decoder is exact): a frame buffer holds each row whole, padded after it.
void addLastSecondRows(PatternSet& set, const std::filesystem::path& folder,
                       const QByteArray& video)
{
    const std::filesystem::path path = folder / "video.mp4";
    const std::filesystem::path raw = folder / "frames.yuv";
    writeBytes(path, video);
    const bool decoded = umbravue::testing::runFfmpeg(
        {"-ss", "5", "-i", path.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p", raw.string()});
    const QByteArray frames = decoded ? readBytes(raw) : QByteArray();
    std::filesystem::remove(path);
    std::filesystem::remove(raw);
    constexpr std::size_t Width = 320, Height = 240, Frame = Width * Height * 3 / 2;
    for (std::size_t at = 0; at + Frame <= std::size_t(frames.size()); at += Frame)
        for (std::size_t row = 0; row < Height; ++row)
            addWindows(set, span(frames).subspan(at + row * Width, Width));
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

// The photos of the session, two of each format; a sealed one's name is sealed inside it.
std::vector<PatternSet> makePhotos(const std::filesystem::path& folder,
                                   const cipher::KeyTables& tables, const cipher::SealedKeys& keys)
{
    // A sealed photo's file is named by the hash of its name, which is sealed inside; the
    // names are long enough to be found in memory (14 bytes in a row).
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
    PatternSet namesUtf8{"photo names sealed inside (UTF-8)", 14, {}};  // the short one whole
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
            cipher::sealPhotoFile(keys, plain, folder / cipher::hiddenFileName(keys, photo.name),
                                  photo.name);
            addName(namesUtf8, namesUtf16, photo.name);
        } else
            cipher::encryptPhotoFile(tables, plain, folder / photo.name, extension);
        std::filesystem::remove(plain);
    }

    return {std::move(fileBytes), std::move(rows), std::move(namesUtf8), std::move(namesUtf16)};
}

// The videos of the session, one of each format, and the runs of their bytes a player reads:
// the start (the index), a chunk late in the file that a seek reaches, and the last chunk;
// and the rows of the frames decoded last.
std::vector<PatternSet> makeVideos(const std::filesystem::path& folder,
                                   const cipher::KeyTables& tables, const cipher::SealedKeys& keys)
{
    constexpr std::size_t Run = 64 * 1024;
    std::unordered_set<std::uint64_t> boilerplate;
    {
        PatternSet control{"", 64, {}};
        addWindows(control, span(noiseVideo(folder, PatternSeed ^ 0xdeadULL)));
        boilerplate.insert(control.hashes.begin(), control.hashes.end());
    }
    std::vector<PatternSet> sets;
    PatternSet namesUtf8{"video name sealed inside (UTF-8)", 16, {}};
    PatternSet namesUtf16{"video name sealed inside (UTF-16)", 16, {}};
    for (const bool sealed : {false, true}) {
        const QByteArray bytes = noiseVideo(folder, PatternSeed + (sealed ? 2 : 1));
        if (std::size_t(bytes.size()) < 4 * Run) return {};
        const std::string format = sealed ? "sealed video: " : "older video: ";
        const std::size_t late = std::size_t(bytes.size()) * 3 / 4;
        const std::pair<const char*, std::size_t> runs[] = {
            {"its start", 0},
            {"late, reached by a seek", late},
            {"its last chunk", std::size_t(bytes.size()) - Run}};
        for (const auto& [where, at] : runs) {
            PatternSet set{format + where, 64, {}};
            addWindows(set, span(bytes).subspan(at, Run), boilerplate);
            sets.push_back(std::move(set));
        }
        PatternSet rows{format + "decoded rows of its last second", 64, {}};
        addLastSecondRows(rows, folder, bytes);
        sets.push_back(std::move(rows));
        const std::filesystem::path plain = folder / "plain";
        writeBytes(plain, bytes);
        if (sealed) {
            const std::string name = sealedVideoName();
            cipher::sealPhotoFile(keys, plain, folder / cipher::hiddenFileName(keys, name), name);
            addName(namesUtf8, namesUtf16, name);
        } else
            cipher::encryptPhotoFile(tables, plain, folder / "1 older video.zelt", ".mp4");
        std::filesystem::remove(plain);
    }
    sets.push_back(std::move(namesUtf8));
    sets.push_back(std::move(namesUtf16));
    return sets;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool videos = argc == 3 && argv[2] == std::string_view("videos");
    if (argc != 2 && !videos) {
        std::fprintf(stderr, "usage: %s FOLDER [videos]\n", argv[0]);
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

    std::vector<PatternSet> files =
        videos ? makeVideos(folder, tables, *keys) : makePhotos(folder, tables, *keys);
    if (files.empty()) return 1;

    const QByteArray utf8 = QString::fromStdU16String(code).toUtf8();
    const auto* utf16 = reinterpret_cast<const std::uint8_t*>(code.data());
    PatternSet keyDigits{"older-format key digits", 64, {}};
    addWindows(keyDigits, std::span(tables.keyDigits).first(tables.keyDigits.size() / 2));
    std::vector<PatternSet> sets{
        keyBytes("code (UTF-8)", span(utf8)),
        keyBytes("code (UTF-16)", {utf16, code.size() * 2}),
        keyBytes("code (canonical bytes)", canonical),
        keyBytes("master key", master.bytes()),
        keyBytes("content key", keys->contentKey.bytes()),
    };
    sets.push_back(std::move(keyDigits));
    for (PatternSet& set : files) sets.push_back(std::move(set));
    writePatterns(folder / "patterns.bin", sets);
    return 0;
}
