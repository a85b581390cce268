#include "base/SafeOutputFile.h"
#include "base/FileError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace umbravue::base;

namespace {

// Every case runs twice: with the anonymous unfinished file, and with the named fallback of
// file systems that have none.
class SafeOutputFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() /
              ("umbravue-base-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!GetParam()) named.emplace();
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
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }
    fs::path dir;
    std::optional<seams::NoAnonymousFiles> named;
};

INSTANTIATE_TEST_SUITE_P(Both, SafeOutputFileTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Anonymous" : "Named"; });

TEST_P(SafeOutputFileTest, CommitPlacesTheWholeFileAndLeavesNothingElse)
{
    writeWholeFile(dir / "a.bin", "hello", 5, ExistingTarget::Refuse);
    EXPECT_EQ(read(dir / "a.bin"), "hello");
    EXPECT_EQ(entries(), 1u);
}

TEST_P(SafeOutputFileTest, RefuseKeepsTheExistingFileAndRemovesTheTemporary)
{
    writeWholeFile(dir / "a.bin", "old", 3, ExistingTarget::Refuse);
    EXPECT_THROW(writeWholeFile(dir / "a.bin", "new", 3, ExistingTarget::Refuse), TargetExists);
    EXPECT_EQ(read(dir / "a.bin"), "old");
    EXPECT_EQ(entries(), 1u);
}

TEST_P(SafeOutputFileTest, ATargetThatAppearsWhileWritingIsNotReplaced)
{
    SafeOutputFile out(dir / "a.bin", ExistingTarget::Refuse);
    out.write("new", 3);
    std::ofstream(dir / "a.bin") << "racer";
    EXPECT_THROW(out.commit(), TargetExists);
    EXPECT_EQ(read(dir / "a.bin"), "racer");
}

TEST_P(SafeOutputFileTest, ReplaceSwapsTheContentInOneStep)
{
    writeWholeFile(dir / "a.bin", "old", 3, ExistingTarget::Replace);
    writeWholeFile(dir / "a.bin", "newer", 5, ExistingTarget::Replace);
    EXPECT_EQ(read(dir / "a.bin"), "newer");
    EXPECT_EQ(entries(), 1u);
}

// Bytes go to the file straight or gathered into units; every way of handing them over,
// across page and unit boundaries and around them, must give back the same file.
TEST_P(SafeOutputFileTest, PiecesOfAnySizeGiveTheSameBytes)
{
    constexpr std::size_t Unit = SafeOutputFile::WriteUnit;
    const std::vector<std::vector<std::size_t>> cases = {
        {14, 12288, 12288, Unit, Unit + 7, 3},  // a header, small pieces, then large ones
        {1, 3 * Unit},                          // one byte before a run of whole units
        {Unit},                                 // exactly one unit
        {Unit - 1, 2, Unit - 1},                // ending one byte short of a boundary
        {0, 5, 0},                              // empty pieces
        {393216, 393216, 100, 4096, 8192},      // whole pages, then gathered to the end
        {4096, 5, 3 * 4096 + 1, 8192},          // pages, then off the page boundary
        {104, 524416, 524416, 3 * 65552, 17},   // a header, then runs of chunks and tags
        {4095, 1, 4097, 4095, 300000, 1},       // at, one short of and one past a boundary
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

TEST_P(SafeOutputFileTest, AWriteThatFailsHalfWayLeavesNoFile)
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

TEST_P(SafeOutputFileTest, AnUncommittedFileIsRemoved)
{
    {
        SafeOutputFile out(dir / "a.bin", ExistingTarget::Replace);
        out.write("abc", 3);
    }
    EXPECT_EQ(entries(), 0u);
}

// What was written can be read back before the file has its name, pending bytes included.
TEST_P(SafeOutputFileTest, WrittenBytesReadBackBeforeCommit)
{
    SafeOutputFile out(dir / "a.bin", ExistingTarget::Refuse);
    out.write("0123456789", 10);
    char back[8] = {};
    EXPECT_EQ(out.readBack(back, 8, 4), 6u);
    EXPECT_EQ(std::string(back, 6), "456789");
    out.write("ab", 2);
    out.commit(FolderSync::ByCaller);
    EXPECT_EQ(read(dir / "a.bin"), "0123456789ab");
}

// A writer killed without any chance to clean up, in the middle of a large file, must leave
// the folder exactly as it found it: nothing of the unfinished file under any name.
TEST(SafeOutputFileKilled, AKilledWriterLeavesTheFolderAsItWas)
{
    const fs::path dir =
        fs::temp_directory_path() / ("umbravue-base-killed-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "kept.jpg") << "already there";
    const std::set<std::string> expected = {"kept.jpg"};

    for (const ExistingTarget existing : {ExistingTarget::Refuse, ExistingTarget::Replace}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SafeOutputFile out(dir / "secret.png", existing);
            const std::vector<char> block(1 << 20, 'p');
            for (int i = 0; i < 16; ++i) out.write(block.data(), block.size());
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            for (;;) ::pause();  // killed here, in the middle of the file
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));

        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, expected);
    }
    std::ifstream kept(dir / "kept.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "already there");
    fs::remove_all(dir);
}

// Where the file system refuses anonymous files, the unfinished file has a name: while it is
// written it is its owner's alone and locked, and once its writer is killed outright the
// next writer in the folder removes it, but never a live writer's file or anything else.
TEST(SafeOutputFileFallback, AKilledWritersFileIsRemovedByTheNextWriterALiveOnesIsNot)
{
    const fs::path dir =
        fs::temp_directory_path() / ("umbravue-base-fallback-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / ".folder.part-abc123");
    std::ofstream(dir / "photo.jpg") << "the user's";
    std::ofstream(dir / ".photo.jpg.part") << "the user's";
    fs::create_symlink("photo.jpg", dir / ".link.part-abc123");

    // A writer in a child process, stopped in the middle of its file.
    auto startWriter = [&](const char* name) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::umask(022);
            const seams::NoAnonymousFiles named;
            SafeOutputFile out(dir / name, ExistingTarget::Refuse);
            const std::vector<char> block(1 << 20, 'p');
            out.write(block.data(), block.size());
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char go = 0;
        EXPECT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        return child;
    };
    auto partOf = [&](const std::string& name) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string found = entry.path().filename().string();
            if (found.rfind("." + name + ".part-", 0) == 0) return found;
        }
        return std::string();
    };
    const pid_t killed = startWriter("killed.jpg");
    const pid_t alive = startWriter("alive.jpg");
    const std::string killedPart = partOf("killed.jpg");
    const std::string alivePart = partOf("alive.jpg");
    ASSERT_FALSE(killedPart.empty());
    ASSERT_FALSE(alivePart.empty());
    for (const std::string& part : {killedPart, alivePart}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(fs::status(dir / part).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        const int fd = ::open((dir / part).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);  // its writer holds it
        ::close(fd);
    }
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);

    {
        const seams::NoAnonymousFiles named;
        writeWholeFile(dir / "next.jpg", "next", 4, ExistingTarget::Refuse);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "next.jpg").permissions()) & 0777,
              0666 & ~mask);  // its own mode once it has its name
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        found.insert(entry.path().filename().string());
    const std::set<std::string> expected = {".folder.part-abc123", "photo.jpg", ".photo.jpg.part",
                                            ".link.part-abc123",   alivePart,   "next.jpg"};
    EXPECT_EQ(found, expected);

    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
    fs::remove_all(dir);
}

// A sync of the whole file system stands for a file's own only when every byte the file got
// was handed to the system before that sync started; any other file is synced on its own
// before its name appears, and is named whole either way. The named fallback always is.
TEST_P(SafeOutputFileTest, AFileSystemSyncCountsOnlyForFilesFinishedBeforeIt)
{
    const struct {
        const char* what;
        bool finishedBefore;
        bool finishedAfter;
        bool writtenAfter;
        bool taken;
    } cases[] = {
        {"finished before", true, false, false, true},
        {"finished after", false, true, false, false},
        {"never finished", false, false, false, false},
        {"written again after", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir / c.what;
        SafeOutputFile file(target, ExistingTarget::Refuse);
        file.write("head", 4);
        if (c.finishedBefore) file.finishWriting();
        SafeOutputFile other(dir / "other", ExistingTarget::Refuse);
        other.finishWriting();
        const std::optional<FileSystemSync> done = other.syncFileSystem();
        EXPECT_EQ(done.has_value(), GetParam());
        if (c.finishedAfter) file.finishWriting();
        if (c.writtenAfter) file.write(" tail", 5);
        EXPECT_EQ(done && file.takeFileSystemSync(*done), GetParam() && c.taken);
        file.giveName(FolderSync::Now);
        EXPECT_EQ(read(target), c.writtenAfter ? "head tail" : "head");
    }
}

TEST_P(SafeOutputFileTest, OwnerOnlyFilesHaveMode0600)
{
    writeWholeFile(dir / "code.txt", "x", 1, ExistingTarget::Refuse, FileAccess::OwnerOnly);
    EXPECT_EQ(fs::status(dir / "code.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_P(SafeOutputFileTest, AFolderThatCannotBeWrittenRaisesTheSystemsError)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(SafeOutputFile(dir / "a.bin", ExistingTarget::Refuse), FileError);
}

TEST_P(SafeOutputFileTest, AMissingFolderRaisesTheSystemsError)
{
    EXPECT_THROW(SafeOutputFile(dir / "missing" / "a.bin", ExistingTarget::Refuse), FileError);
}

}  // namespace
