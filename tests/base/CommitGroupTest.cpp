/*
 * Checks that a group of finished output files gives each one its name and reports each outcome
 * through a callback, in the order the files were added. The fixture's add() writes a file whole,
 * hands it over, and has the callback append to `told`, which the tests compare with the expected
 * list. Naming is triggered by commitWaiting() or by the group's destruction, so files can still
 * be waiting until then.
 */
#include "base/CommitGroup.h"
#include "base/FileError.h"
#include "base/NamedTemporaryFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace umbravue::base;

namespace {

class CommitGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart; the removal below clears
        // what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("umbravue-group-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A file written whole and handed to the group; its outcome goes to `told`.
    void add(CommitGroup& group, const std::string& name)
    {
        auto file = std::make_unique<SafeOutputFile>(dir / name, ExistingTarget::Refuse);
        const std::string bytes = "bytes of " + name;
        file->write(bytes.data(), bytes.size());
        // The callback can run after add() has returned, so it holds its own copy of `name`; it
        // also holds `this`, so a group must not outlive the fixture.
        group.add(std::move(file), [this, name](const std::exception_ptr& failure) {
            std::string outcome = name;
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const TargetExists&) {
                    outcome += " taken";
                } catch (...) {
                    outcome += " failed";
                }
            }
            told.push_back(outcome);
        });
    }

    std::size_t hiddenFiles() const
    {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            if (isTemporaryFileName(entry.path().filename().string())) ++count;
        return count;
    }

    fs::path dir;
    std::vector<std::string> told;
};

// Anonymous files wait for their group; a file under a hidden name is named at once, so a
// kill never leaves a finished photo under such a name.
TEST_F(CommitGroupTest, NamesEveryFileWithItsGroupOrAtOnceAndTellsTheOutcomesInOrder)
{
    for (bool anonymous : {true, false}) {
        SCOPED_TRACE(anonymous ? "anonymous" : "named fallback");
        // Each pass builds this anew, so the fallback is in force only for the second pass.
        // Declared before the group, it also outlasts it.
        std::optional<seams::NoAnonymousFiles> named;
        if (!anonymous) named.emplace();
        fs::remove_all(dir);
        fs::create_directories(dir);
        told.clear();

        CommitGroup group;
        add(group, "first");
        EXPECT_EQ(fs::exists(dir / "first"), !anonymous);
        std::vector<std::string> expected = {"first"};
        const std::size_t count = 2 * CommitGroup::FilesMax + 3;  // three groups
        for (std::size_t i = 1; i < count; ++i) {
            add(group, "photo" + std::to_string(i));
            expected.push_back("photo" + std::to_string(i));
            if (!anonymous) {
                EXPECT_EQ(told, expected);
                EXPECT_EQ(hiddenFiles(), 0u) << i;
            }
        }
        group.commitWaiting();
        EXPECT_EQ(told, expected);
        for (const std::string& name : expected) EXPECT_EQ(read(dir / name), "bytes of " + name);
        // Counting every entry, hidden ones included, shows that no temporary name is left beside
        // the photos.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})), count);
    }
}

TEST_F(CommitGroupTest, ANameTakenMeanwhileIsToldAndTheOthersAreStillNamed)
{
    CommitGroup group;
    add(group, "a");
    add(group, "b");
    // The name is taken after "b" was handed over, so the clash shows only when the group names
    // its files.
    std::ofstream(dir / "b") << "kept";
    add(group, "c");
    group.commitWaiting();
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b taken", "c"}));
    EXPECT_EQ(read(dir / "b"), "kept");
    EXPECT_EQ(read(dir / "c"), "bytes of c");
}

TEST_F(CommitGroupTest, AGroupThatGoesNamesWhatWaits)
{
    {
        // No commitWaiting() here: the end of this scope must name both files.
        CommitGroup group;
        add(group, "a");
        add(group, "b");
    }
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read(dir / "b"), "bytes of b");
}

}  // namespace
