// The names and sizes the windows show of encrypted photos, kept for the session and gone
// with the lock.
#include "FileopsTestSupport.h"

#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "fileops/ShownPhotoNames.h"

#include <gtest/gtest.h>

namespace umbravue::fileops {
namespace {

TEST(ShownPhotoNames, OnlyNamesMadeOfAHashMayHideAPhotosName)
{
    const struct {
        const char* name;
        bool mayHide;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz234567.zelt", true},
        {"abcdefghijklmnopqrstuvwxyz234567.ZELT", true},
        {"Abcdefghijklmnopqrstuvwxyz234567.zelt", false},  // the hash has no capitals
        {"abcdefghijklmnopqrstuvwxyz234518.zelt", false},  // nor 0, 1, 8, 9
        {"abcdefghijklmnopqrstuvwxyz23456.zelt", false},   // one letter short
        {"abcdefghijklmnopqrstuvwxyz2345677.zelt", false},
        {"abcdefghijklmnopqrstuvwxyz234567.jpg", false},
        {"IMG_7.zelt", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cipher::mayHideItsName(c.name), c.mayHide) << c.name;

    // Every name the writers give a file of the newest version.
    cipher::SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"код"));
    const auto keys = ring.writingKeys(testing::CheapSealedParams);
    for (const char* photo : {"a.jpg", "2026-07-14 пляж Оля.jpg", "IMG_7.JPG", "x"})
        EXPECT_TRUE(cipher::mayHideItsName(cipher::hiddenFileName(*keys, photo))) << photo;
}

TEST(ShownPhotoNames, WhatWasLearntGoesWithTheLockAndALateJobBringsNothingBack)
{
    ShownPhotoNames names;
    browse::PhotoList list;
    list.clear("/photos");
    for (const char* name : {"abcdefghijklmnopqrstuvwxyz234567.zelt", "IMG_7.zelt",
                             "bbcdefghijklmnopqrstuvwxyz234567.zelt"})
        list.appendName(name);
    // Only the files that may hide their names are read before the list is ordered.
    EXPECT_EQ(names.unknownAmong(list),
              (std::vector<std::string>{"/photos/abcdefghijklmnopqrstuvwxyz234567.zelt",
                                        "/photos/bbcdefghijklmnopqrstuvwxyz234567.zelt"}));

    const std::string first = list.pathAt(0);
    const ShownPhotoNames::Era before = names.era();
    names.remember(first, {.name = "пляж.jpg", .size = 1234, .nameSealed = true, .fileSize = 2048},
                   before);
    EXPECT_EQ(names.nameOf(first), "пляж.jpg");
    EXPECT_EQ(names.pathShown(first), "/photos/пляж.jpg");
    EXPECT_EQ(names.unknownAmong(list).size(), 1u);
    // A file nothing was learnt of shows its name on disk.
    EXPECT_EQ(names.pathShown(list.pathAt(1)), "/photos/IMG_7.zelt");

    names.clear();
    EXPECT_FALSE(names.known(first));
    EXPECT_EQ(names.nameOf(first), "abcdefghijklmnopqrstuvwxyz234567.zelt");
    // A job that asked before the lock and answers after it.
    names.remember(first, {.name = "пляж.jpg", .size = 1234, .nameSealed = true}, before);
    EXPECT_FALSE(names.known(first));
}

// A size class holds many photos: a file replaced by another of the same size on disk (a
// photo written again under its name, one renamed over another) shows the new one's name
// and length, not what was learnt of the old one.
TEST(ShownPhotoNames, AFileReplacedByOneOfTheSameSizeOnDiskIsReadAgain)
{
    testing::TempFolder dir;
    const cipher::KeyTables tables = testing::keysFor(u"код");
    cipher::SealedKeyRing ring;
    ASSERT_TRUE(ring.setCode(u"код"));
    const PhotoKeys keys{tables, ring};
    const auto sealed = [&](const std::string& photoName, std::size_t length) {
        const std::filesystem::path source = dir / ("plain" + std::to_string(length));
        testing::writeBytes(source, testing::Bytes(length, std::uint8_t(length)));
        const std::filesystem::path target = dir / (std::to_string(length) + ".new");
        cipher::sealPhotoFile(*ring.writingKeys(testing::CheapSealedParams), source, target,
                              photoName);
        return target;
    };
    ShownPhotoNames names;
    const std::filesystem::path path = dir / "abcdefghijklmnopqrstuvwxyz234567.zelt";
    std::filesystem::rename(sealed("первое.jpg", 300), path);
    ShownPhoto shown = shownPhotoOf(keys, names, path);
    EXPECT_EQ(shown.name, "первое.jpg");
    EXPECT_EQ(shown.size, 300u);
    const std::uint64_t onDisk = std::filesystem::file_size(path);
    for (const std::size_t length : {301, 302}) {  // both padded to 304, as 300 is
        SCOPED_TRACE(length);
        const std::filesystem::path next =
            sealed("второе " + std::to_string(length) + ".jpg", length);
        ASSERT_EQ(std::filesystem::file_size(next), onDisk);
        std::filesystem::rename(next, path);
        shown = shownPhotoOf(keys, names, path);
        EXPECT_EQ(shown.name, "второе " + std::to_string(length) + ".jpg");
        EXPECT_EQ(shown.size, length);
        EXPECT_EQ(names.nameOf(path.native()), shown.name);
    }
}

}  // namespace
}  // namespace umbravue::fileops
