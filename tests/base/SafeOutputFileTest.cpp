#include "base/SafeOutputFile.h"
#include "base/FileError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using namespace umbravue::base;

namespace {

class SafeOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("umbravue-base-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    size_t entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
    }
    fs::path dir;
};

TEST_F(SafeOutputFileTest, CommitPlacesTheWholeFileAndLeavesNothingElse)
{
    writeWholeFile(dir / "a.bin", "hello", 5, ExistingTarget::Refuse);
    EXPECT_EQ(read(dir / "a.bin"), "hello");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeOutputFileTest, RefuseKeepsTheExistingFileAndRemovesTheTemporary)
{
    writeWholeFile(dir / "a.bin", "old", 3, ExistingTarget::Refuse);
    EXPECT_THROW(writeWholeFile(dir / "a.bin", "new", 3, ExistingTarget::Refuse), TargetExists);
    EXPECT_EQ(read(dir / "a.bin"), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeOutputFileTest, ATargetThatAppearsWhileWritingIsNotReplaced)
{
    SafeOutputFile out(dir / "a.bin", ExistingTarget::Refuse);
    out.write("new", 3);
    std::ofstream(dir / "a.bin") << "racer";
    EXPECT_THROW(out.commit(), TargetExists);
    EXPECT_EQ(read(dir / "a.bin"), "racer");
}

TEST_F(SafeOutputFileTest, ReplaceSwapsTheContentInOneStep)
{
    writeWholeFile(dir / "a.bin", "old", 3, ExistingTarget::Replace);
    writeWholeFile(dir / "a.bin", "newer", 5, ExistingTarget::Replace);
    EXPECT_EQ(read(dir / "a.bin"), "newer");
    EXPECT_EQ(entries(), 1u);
}

// Bytes are gathered into whole units before they reach the file; every way of handing
// them over, across unit boundaries and around them, must give back the same file.
TEST_F(SafeOutputFileTest, PiecesOfAnySizeGiveTheSameBytes)
{
    constexpr std::size_t Unit = SafeOutputFile::WriteUnit;
    const std::vector<std::vector<std::size_t>> cases = {
        {14, 12288, 12288, Unit, Unit + 7, 3},  // a header, small pieces, then large ones
        {1, 3 * Unit},                          // one byte before a run of whole units
        {Unit},                                 // exactly one unit
        {Unit - 1, 2, Unit - 1},                // ending one byte short of a boundary
        {0, 5, 0},                              // empty pieces
    };
    for (const auto& pieces : cases) {
        std::string expected;
        for (std::size_t length : pieces)
            for (std::size_t i = 0; i < length; ++i)
                expected.push_back(static_cast<char>((expected.size() * 131) >> 3));
        {
            SafeOutputFile out(dir / "a.bin", ExistingTarget::Replace);
            std::size_t at = 0;
            for (std::size_t length : pieces) {
                out.write(expected.data() + at, length);
                at += length;
            }
            EXPECT_EQ(out.bytesWritten(), expected.size());
            out.commit();
        }
        EXPECT_TRUE(read(dir / "a.bin") == expected) << "pieces starting with " << pieces.front();
    }
}

TEST_F(SafeOutputFileTest, AWriteThatFailsHalfWayLeavesNoFile)
{
    seams::FailWritesAfter seam(4);
    try {
        writeWholeFile(dir / "a.bin", "0123456789", 10, ExistingTarget::Refuse);
        FAIL() << "the write should have failed";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_space_on_device);
    }
    EXPECT_EQ(entries(), 0u);
}

TEST_F(SafeOutputFileTest, AnUncommittedFileIsRemoved)
{
    {
        SafeOutputFile out(dir / "a.bin", ExistingTarget::Replace);
        out.write("abc", 3);
    }
    EXPECT_EQ(entries(), 0u);
}

TEST_F(SafeOutputFileTest, OwnerOnlyFilesHaveMode0600)
{
    writeWholeFile(dir / "code.txt", "x", 1, ExistingTarget::Refuse, FileAccess::OwnerOnly);
    EXPECT_EQ(fs::status(dir / "code.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SafeOutputFileTest, AFolderThatCannotBeWrittenRaisesTheSystemsError)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(SafeOutputFile(dir / "a.bin", ExistingTarget::Refuse), FileError);
}

TEST_F(SafeOutputFileTest, AMissingFolderRaisesTheSystemsError)
{
    EXPECT_THROW(SafeOutputFile(dir / "missing" / "a.bin", ExistingTarget::Refuse), FileError);
}

}  // namespace
