/*
 * Checks how code text is decoded from bytes, saved to a file and loaded back. Expected files are
 * built byte by byte with the helpers below, so the encoding is compared exactly and not just by a
 * round trip. The later tests cover what a save or load does when the target exists, a write fails
 * or the source can't be used.
 */
#include "cipher/CodeTextFile.h"
#include "CipherTestSupport.h"
#include "base/FileError.h"
#include "base/SafeOutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace umbravue::cipher {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Each unit becomes two bytes: U+043A gives 3A 04 in little-endian order and 04 3A in big-endian.
// A character outside the BMP is already a surrogate pair in the input and gives four bytes.
std::vector<std::uint8_t> utf16(std::u16string_view text, bool bigEndian, bool mark)
{
    std::vector<std::uint8_t> bytes;
    auto put = [&](char16_t u) {
        bytes.push_back(static_cast<std::uint8_t>(bigEndian ? u >> 8 : u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(bigEndian ? u & 0xFF : u >> 8));
    };
    if (mark) put(0xFEFF);
    for (const char16_t u : text) put(u);
    return bytes;
}

std::u16string asString(const SecretText& text)
{
    return {text.begin(), text.end()};
}

// A mark decides the encoding; without one, the bytes are UTF-8 if valid and Windows-1251
// otherwise, which is why C0 AF yields two Cyrillic letters. CR, LF and CR LF each become one CR
// LF, but LF CR counts as two breaks. One final break is dropped, so "a\n\n" keeps just the first.
TEST(CodeTextFile, DecodesEveryEncodingAndLineEnd)
{
    struct Case {
        const char* why;
        std::vector<std::uint8_t> bytes;
        std::u16string expected;
    } cases[] = {
        {"UTF-8 with mark", bytesOf("\xEF\xBB\xBFкод\nключ"), u"код\r\nключ"},
        {"UTF-8 without mark", bytesOf("код\r\nключ\r\n"), u"код\r\nключ"},
        {"UTF-8 outside the BMP", bytesOf("a\xF0\x9F\x94\x92"), u"a\U0001F512"},
        {"UTF-16 LE", utf16(u"код\rключ", false, true), u"код\r\nключ"},
        {"UTF-16 BE", utf16(u"код\nключ\U0001F512", true, true), u"код\r\nключ\U0001F512"},
        {"Windows-1251 when not UTF-8", bytesOf("\xEA\xEE\xE4 \xB8\xA8\x98"), u"код ёЁ\u0098"},
        {"overlong UTF-8 is not UTF-8", bytesOf("\xC0\xAF"), u"\u0410\u0407"},
        {"CR, LF, CR LF and LF CR", bytesOf("a\rb\nc\r\nd\n\re"), u"a\r\nb\r\nc\r\nd\r\n\r\ne"},
        {"a final break ends the last line", bytesOf("a\n\n"), u"a\r\n"},
        {"empty lines between stay", bytesOf("\n\na"), u"\r\n\r\na"},
        {"NUL units are left out", utf16(std::u16string(u"a\0b", 3), false, true), u"ab"},
        {"empty file", {}, u""},
        {"odd UTF-16 tail", {0xFF, 0xFE, 'a', 0, 'b'}, u"a\uFFFD"},
        {"broken UTF-8 after a mark",
         bytesOf("\xEF\xBB\xBF"
                 "a\xFF"
                 "b"),
         u"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(asString(decodeCodeText(c.bytes)), c.expected);
    }
}

TEST(CodeTextFile, SavesUtf16WithMarkAndCrLfAfterEveryLineOwnerOnly)
{
    TempFolder dir;
    saveCodeTextFile(dir / "code.txt", u"код\nвторая\r\n\U0001F512");
    EXPECT_EQ(readFile(dir / "code.txt"), utf16(u"код\r\nвторая\r\n\U0001F512\r\n", false, true));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "code.txt").c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A text that already ends in a break gains no second one, and an empty text saves as the mark
    // alone.
    saveCodeTextFile(dir / "ends.txt", u"a\r\n");
    EXPECT_EQ(readFile(dir / "ends.txt"), utf16(u"a\r\n", false, true));
    saveCodeTextFile(dir / "empty.txt", u"");
    EXPECT_EQ(readFile(dir / "empty.txt"), utf16(u"", false, true));
}

TEST(CodeTextFile, SavedCodeLoadsBackToTheSameKeyTables)
{
    TempFolder dir;
    for (const std::u16string_view code :
         {u"abc def\nghi", u"строка 1\r\nстрока 2\r\n", u"\t\U0001F512\r"}) {
        // The file name comes from the code's length, here 11, 20 and 4 units. A new code needs a
        // length of its own, or the save would find its target taken.
        const auto path = dir / (std::to_string(code.size()) + ".txt");
        saveCodeTextFile(path, code);
        const SecretText loaded = loadCodeTextFile(path);
        KeyTables a, b;
        ASSERT_TRUE(buildKeyTables(code, a));
        ASSERT_TRUE(buildKeyTables(view(loaded), b));
        // The loaded text may differ from the code: a lone LF returns as CR LF, and a final CR is
        // gone. Equal digits show that these breaks don't affect the keys.
        EXPECT_EQ(a.keyDigits, b.keyDigits);
    }
}

TEST(CodeTextFile, NeverReplacesAFileAndFailsWithoutLeavingOne)
{
    TempFolder dir;
    writeFile(dir / "old.txt", {1, 2, 3});
    EXPECT_THROW(saveCodeTextFile(dir / "old.txt", u"new"), base::TargetExists);
    EXPECT_EQ(readFile(dir / "old.txt"), (std::vector<std::uint8_t>{1, 2, 3}));
    {
        // The budget of 3 runs out well before the 32 bytes this text needs. The inner block ends
        // the write limit before the checks that follow.
        base::seams::FailWritesAfter failing(3);
        EXPECT_THROW(saveCodeTextFile(dir / "half.txt", u"a longer code"), base::FileError);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "half.txt"));
    // Only old.txt may remain, so a leftover temporary file under another name would be noticed
    // too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(CodeTextFile, UnreadableMissingOrHugeFilesRaiseErrors)
{
    TempFolder dir;
    EXPECT_THROW(loadCodeTextFile(dir / "none.txt"), base::FileError);
    EXPECT_THROW(loadCodeTextFile(dir.path()), base::FileError);
    // The comma expression creates the file and then yields its path. Resizing makes it one byte
    // too large without writing the content.
    std::filesystem::resize_file((writeFile(dir / "big.txt", {}), dir / "big.txt"),
                                 MaxCodeFileBytes + 1);
    EXPECT_THROW(loadCodeTextFile(dir / "big.txt"), base::FileError);
}

}  // namespace
}  // namespace umbravue::cipher
