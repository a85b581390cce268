#pragma once
// The companion run as a whole process by the benches, on real files in a temporary folder of
// their own (removed at the end), and the folders of sealed photos they read.
// UMBRAVUE_CLI_PATH is the companion this build makes; UMBRAVUE_BENCH_CLI names another one.
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace umbravue::bench {

namespace fs = std::filesystem;

struct Finished {
    double seconds;
    double peakMiB;
};

// Runs a program with its arguments (no shell) and waits for it; `quiet` sends its output away.
inline Finished runProgram(const std::vector<std::string>& args, bool quiet = false)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (quiet) {
            const int nothing = ::open("/dev/null", O_WRONLY);
            if (nothing >= 0) ::dup2(nothing, STDOUT_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args.front() + " " + args.at(1));
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The companion run: this build's, or the one UMBRAVUE_BENCH_CLI names (an earlier build,
// for figures before and after a change measured by the same bench).
inline std::string companionPath()
{
    const char* given = std::getenv("UMBRAVUE_BENCH_CLI");
    return given && *given ? given : UMBRAVUE_CLI_PATH;
}

class Workspace {
public:
    // The code every run of the benches takes from its code file.
    static constexpr std::u16string_view Code = u"код для замеров скорости 2024";

    Workspace()
    {
        const char* base = std::getenv("UMBRAVUE_BENCH_DIR");
        std::string pattern = (fs::path(base ? base : fs::temp_directory_path().string()) /
                               "umbravue-cli-bench-XXXXXX")
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        root = pattern;
        codeFile = root / "code.txt";
        umbravue::cipher::saveCodeTextFile(codeFile, Code);
    }
    ~Workspace() { fs::remove_all(root); }

    void encrypt(const std::vector<std::string>& files, const fs::path& out, bool all,
                 bool sealed = false) const
    {
        std::vector<std::string> args = {companionPath(),   "encrypt", "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        if (all) args.push_back("--all");
        if (sealed) args.insert(args.end(), {"--format", "sealed"});
        args.insert(args.end(), files.begin(), files.end());
        runProgram(args);
    }
    Finished encryptFolder(const fs::path& anyFile, const fs::path& out, bool sealed) const
    {
        std::vector<std::string> args = {companionPath(),   "encrypt", "--all",     "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        if (sealed) args.insert(args.end(), {"--format", "sealed"});
        args.push_back(anyFile.string());
        return runProgram(args);
    }
    Finished upgrade(const fs::path& file) const
    {
        return runProgram(
            {companionPath(), "upgrade", "--code-file", codeFile.string(), file.string()}, true);
    }
    Finished check(const fs::path& file) const
    {
        return runProgram(
            {companionPath(), "check", "--code-file", codeFile.string(), file.string()}, true);
    }
    Finished decrypt(const std::vector<std::string>& files, const fs::path& out) const
    {
        std::vector<std::string> args = {companionPath(),   "decrypt", "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        args.insert(args.end(), files.begin(), files.end());
        return runProgram(args);
    }

    fs::path root;
    fs::path codeFile;
};

// Every byte of the files read once, so that a side starts from them in the system's cache.
inline void readThrough(const std::vector<std::string>& files)
{
    std::vector<char> block(1 << 20);
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               in.gcount() > 0) {
        }
    }
}

inline std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The same photos sealed into two folders: `one` by a single companion run of them all, `many`
// by a run per photo, all into the same folder, as a user adding photos week by week makes it.
// The companion writes under the salt of the code's files already in the folder, so both
// folders cost one derivation to read; with a salt per run `many` costs one per photo.
struct OneAndManyRuns {
    std::vector<std::string> one;   // the sealed files, sorted
    std::vector<std::string> many;  // the same
};

inline OneAndManyRuns sealByOneAndByManyRuns(const Workspace& space,
                                             const std::vector<std::string>& photos)
{
    space.encrypt(photos, space.root / "one", false, true);
    for (const std::string& photo : photos)
        space.encrypt({photo}, space.root / "many", false, true);
    return {filesIn(space.root / "one" / umbravue::cipher::EncryptedFolderName),
            filesIn(space.root / "many" / umbravue::cipher::EncryptedFolderName)};
}

}  // namespace umbravue::bench
