#include "base/FileNames.h"
#include "base/Folders.h"

#include <gtest/gtest.h>

namespace umbravue::base {
namespace {

TEST(FileNames, ExtensionRunsFromTheLastDotOfTheName)
{
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"IMG_7.jpg", ".jpg"}, {"a.b.zelt", ".zelt"}, {"noext", ""},
        {".zelt", ".zelt"},    {"trailing.", "."},    {"holiday.png.jpg", ".jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extensionOf(c.name), c.extension) << c.name;
        EXPECT_EQ(extensionOfPath(std::string("/photos/") + c.name), c.extension) << c.name;
    }
    EXPECT_EQ(extensionOfPath("/p.d/holiday"), "");  // a dot in a folder is no extension
}

TEST(FileNames, OnlyAsciiCapitalsAreLowered)
{
    EXPECT_EQ(asciiLower(".JPG"), ".jpg");
    EXPECT_EQ(asciiLower("IMG_7.Zelt"), "img_7.zelt");
    EXPECT_EQ(asciiLower(".ЈPG"), ".Јpg");  // a Cyrillic Ј stays what it is
    EXPECT_EQ(asciiLower("@[`{"), "@[`{");  // the neighbours of A-Z and a-z
}

TEST(FileNames, JoinPathUsesExactlyOneSeparator)
{
    EXPECT_EQ(joinPath("/", "a.jpg").native(), "/a.jpg");
    EXPECT_EQ(joinPath("/photos", "a.jpg").native(), "/photos/a.jpg");
    EXPECT_EQ(joinPath("/photos/", "a.jpg").native(), "/photos/a.jpg");
}

}  // namespace
}  // namespace umbravue::base
