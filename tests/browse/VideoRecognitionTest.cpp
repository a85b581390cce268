/*
 * Builds the opening bytes of video and photo containers by hand and checks which container is
 * recognised in them, then repeats the check on files, where name and content both count. Small
 * helpers join byte vectors into ISO media and EBML headers, and truncated copies show how much of
 * a header is needed. The last tests use generated sample videos, seeded noise and a folder scan
 * to tie recognition to encryption and to the plain photo list.
 */
#include "browse/VideoRecognition.h"
#include "TempFolder.h"
#include "VideoSamples.h"
#include "browse/PhotoFolderScan.h"
#include "browse/PhotoList.h"
#include "cipher/EncryptedPhotoFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace umbravue::browse {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The length must not exceed the size of the input, since the end iterator is formed without a
// check.
Bytes cut(const Bytes& bytes, std::size_t length)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

// The left operand is taken by value, so a chain of + extends its own copy and leaves the named
// vectors unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ISO media boxes store their size with the most significant byte first: 1000 becomes 00 00 03 E8.
Bytes bigEndian32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A file type box with a major brand and compatible brands, then the start of a media box.
Bytes fileTypeBox(std::string_view major, std::vector<std::string_view> compatible)
{
    // The box size counts its own 8 bytes of size and type. A major brand, the four bytes after it
    // and four compatible brands make 24 bytes, so the size field says 32. The empty 8-byte box
    // appended after it is not part of that size.
    Bytes brands = bytesOf(major) + Bytes{0, 0, 2, 0};
    for (std::string_view brand : compatible) brands = brands + bytesOf(brand);
    return bigEndian32(static_cast<std::uint32_t>(8 + brands.size())) + bytesOf("ftyp") + brands +
           bigEndian32(8) + bytesOf("free");
}

// An EBML header holding a version and a document type, then a segment's identifier.
Bytes ebmlHeader(std::string_view docType)
{
    // A one-byte EBML size is 0x80 plus the length, so the document type and the whole body must
    // each stay below 127 bytes. For "webm" the type's size byte is 0x84, and the body of 15 bytes
    // gives 0x8F.
    const Bytes body =
        Bytes{
            0x42, 0x86, 0x81, 0x01, 0x42, 0x82, static_cast<std::uint8_t>(0x80 | docType.size())} +
        bytesOf(docType) + Bytes{0x42, 0x87, 0x81, 0x04};
    return Bytes{0x1A, 0x45, 0xDF, 0xA3, static_cast<std::uint8_t>(0x80 | body.size())} + body +
           Bytes{0x18, 0x53, 0x80, 0x67};
}

TEST(VideoRecognition, TellsContainersByTheirFirstBytes)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes noise(4096);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const Bytes mp4 = fileTypeBox("isom", {"isom", "iso2", "avc1", "mp41"});
    // A size field of 0x01 followed by seven 0xFF bytes is EBML's eight-byte form of "unknown
    // size". The document type has to be found without knowing where the header ends.
    const Bytes ebmlWithUnknownSize =
        Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF} +
        Bytes{0x42, 0x82, 0x84} + bytesOf("webm");
    // A photo brand outweighs a movie brand: "mif1" with "iso8" is no video, while the unknown
    // "abcd" with "mp42" is one. The cuts follow the layout: 12 bytes of the MP4 end just after
    // its major brand, which is enough although the box claims 32. For WebM, 12 bytes stop before
    // the first letter of the document type and 14 leave only "we". A type box of size 4 is
    // smaller than its own 8-byte header.
    const struct {
        const char* what;
        Bytes head;
        VideoContainer container;
    } cases[] = {
        {"MP4", mp4, VideoContainer::IsoMedia},
        {"QuickTime", fileTypeBox("qt  ", {"qt  "}), VideoContainer::IsoMedia},
        {"M4V", fileTypeBox("M4V ", {"M4V ", "M4A ", "mp42", "isom"}), VideoContainer::IsoMedia},
        {"3GPP", fileTypeBox("3gp4", {"isom", "3gp4"}), VideoContainer::IsoMedia},
        {"brand only among the compatible", fileTypeBox("abcd", {"mp42"}),
         VideoContainer::IsoMedia},
        {"old QuickTime without a type box", bigEndian32(1000) + bytesOf("moov"),
         VideoContainer::IsoMedia},
        {"old QuickTime starting with its data", bigEndian32(0) + bytesOf("mdat"),
         VideoContainer::IsoMedia},
        {"Matroska", ebmlHeader("matroska"), VideoContainer::Matroska},
        {"WebM", ebmlHeader("webm"), VideoContainer::WebM},
        {"WebM, header of unknown size", ebmlWithUnknownSize, VideoContainer::WebM},
        {"AVI", bytesOf("RIFF") + Bytes{0x10, 0, 0, 0} + bytesOf("AVI LIST"), VideoContainer::Avi},
        // Photos in the same containers stay photos.
        {"HEIC", fileTypeBox("heic", {"mif1", "heic"}), VideoContainer::None},
        {"HEIF claiming a movie brand too", fileTypeBox("mif1", {"mif1", "iso8", "heic"}),
         VideoContainer::None},
        {"AVIF", fileTypeBox("avif", {"avif", "mif1", "miaf", "MA1B"}), VideoContainer::None},
        {"camera RAW (CR3)", fileTypeBox("crx ", {"crx ", "isom"}), VideoContainer::None},
        {"WebP", bytesOf("RIFF") + Bytes{0x10, 0, 0, 0} + bytesOf("WEBPVP8 "),
         VideoContainer::None},
        {"WAV", bytesOf("RIFF") + Bytes{0x10, 0, 0, 0} + bytesOf("WAVEfmt "), VideoContainer::None},
        {"EBML of another kind", ebmlHeader("other"), VideoContainer::None},
        {"an unknown ISO brand", fileTypeBox("zzzz", {"yyyy"}), VideoContainer::None},
        {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10} + bytesOf("JFIF"), VideoContainer::None},
        {"random bytes", noise, VideoContainer::None},
        {"empty", Bytes{}, VideoContainer::None},
        {"a type box of impossible size", bigEndian32(4) + bytesOf("ftypisom"),
         VideoContainer::None},
        // Cut before the header says what it is.
        {"MP4 cut inside its box header", cut(mp4, 7), VideoContainer::None},
        {"MP4 cut after its major brand", cut(mp4, 12), VideoContainer::IsoMedia},
        {"WebM cut before its document type", cut(ebmlHeader("webm"), 12), VideoContainer::None},
        {"WebM cut inside its document type", cut(ebmlHeader("webm"), 14), VideoContainer::None},
        {"AVI cut inside its form type", Bytes{'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'A', 'V'},
         VideoContainer::None},
    };
    for (const auto& c : cases) EXPECT_EQ(videoContainerOf(c.head), c.container) << c.what;
}

TEST(VideoRecognition, ExtensionsMakeOnlyCandidates)
{
    // Only the last extension counts, and its case does not matter: "i.mp4.part" is refused for
    // its ending, "mp4" for having no dot, and "k.MP4 " for the trailing space.
    const struct {
        const char* name;
        bool candidate;
    } cases[] = {
        {"a.mp4", true},       {"B.MOV", true},  {"c.m4v", true},  {"d.3GP", true},
        {"e.mkv", true},       {"f.WebM", true}, {"g.avi", true},  {"h.jpg", false},
        {"i.mp4.part", false}, {"mp4", false},   {"j.mpg", false}, {"k.MP4 ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isVideoFileName(c.name), c.candidate) << c.name;
    // An encrypted video records its extension as a photo does.
    for (std::string_view extension : VideoExtensions)
        EXPECT_TRUE(cipher::isRecordableExtension(extension)) << extension;

    testing::TempFolder folder;
    // The stream is closed when the lambda returns, so the bytes are on file before the caller
    // opens the path it gets back.
    const auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream out(folder.path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return folder.path() / name;
    };
    const Bytes mp4 = fileTypeBox("mp42", {"mp42", "isom"});
    // A video needs both a video extension and video bytes, but the two need not agree on the
    // container: MP4 bytes pass as .mkv and fail as .jpg.
    EXPECT_TRUE(isVideoFile(write("clip.MP4", mp4)));
    EXPECT_TRUE(isVideoFile(write("clip.mkv", mp4)));  // the bytes say what it is
    EXPECT_FALSE(isVideoFile(write("clip.jpg", mp4)));
    EXPECT_FALSE(isVideoFile(write("noise.mp4", bytesOf("not a video at all, only words"))));
    EXPECT_FALSE(isVideoFile(write("empty.webm", {})));
    // A missing file and a folder with a video's name must give false; an exception here would
    // fail the test.
    EXPECT_FALSE(isVideoFile(folder.path() / "missing.mp4"));
    std::filesystem::create_directory(folder.path() / "folder.mp4");
    EXPECT_FALSE(isVideoFile(folder.path() / "folder.mp4"));
    EXPECT_EQ(videoContainerOfFile(write("a.webm", ebmlHeader("webm"))), VideoContainer::WebM);
}

TEST(VideoRecognition, VideosMadeByFfmpegAreVideosAndNoiseNamedMp4IsNot)
{
    testing::TempFolder folder;
    for (const auto& kind : testing::VideoSampleKinds) {
        const auto path = folder.path() / kind.name;
        UMBRAVUE_MAKE_VIDEO(kind.sample, path);
        EXPECT_TRUE(isVideoFile(path)) << kind.name;
        EXPECT_TRUE(isEncryptableFile(path)) << kind.name;
    }
    // Both names must be among the sample kinds, since the loop above is what creates these files.
    EXPECT_EQ(videoContainerOfFile(folder.path() / "vp9.webm"), VideoContainer::WebM);
    EXPECT_EQ(videoContainerOfFile(folder.path() / "quicktime.mov"), VideoContainer::IsoMedia);

    std::mt19937 random(11);
    std::string noise(100000, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is examined.
    std::ofstream(folder.path() / "noise.mp4", std::ios::binary) << noise;
    EXPECT_FALSE(isVideoFile(folder.path() / "noise.mp4"));
    EXPECT_FALSE(isEncryptableFile(folder.path() / "noise.mp4"));
}

TEST(VideoRecognition, ThePlainListTakesVideosByNameInNaturalOrderBesidePhotos)
{
    testing::TempFolder folder;
    // Only names are given, with no video content, so the plain list has to choose by extension.
    for (const char* name : {"IMG_10.jpg", "IMG_2.mp4", "IMG_3.MOV", "IMG_1.heic", "clip.webm",
                             "clip.mkv", "old.avi", "a.3gp", "b.m4v", "notes.txt", "c.mpg"})
        folder.touch(name);
    PhotoList list;
    scanPhotoFolder(list, folder.path(), ViewerKind::Plain);
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(std::filesystem::path(list.pathAt(i)).filename().string());
    // Digits compare as numbers, so IMG_3 comes before IMG_10, and case is ignored, so "clip"
    // comes before "IMG". Of eleven names, notes.txt and c.mpg are left out.
    EXPECT_EQ(names,
              (std::vector<std::string>{"a.3gp", "b.m4v", "clip.mkv", "clip.webm", "IMG_1.heic",
                                        "IMG_2.mp4", "IMG_3.MOV", "IMG_10.jpg", "old.avi"}));
}

}  // namespace
}  // namespace umbravue::browse
