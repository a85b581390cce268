// The program as a process, seen from outside while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The soft and hard core size limits of a running process, "" while it cannot be read.
std::string coreLimitOf(pid_t process)
{
    std::ifstream limits("/proc/" + std::to_string(process) + "/limits");
    std::string line;
    const std::string label = "Max core file size";
    while (std::getline(limits, line)) {
        if (line.rfind(label, 0) != 0) continue;
        std::istringstream fields(line.substr(label.size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return {};
}

// Even a user who allows core dumps gets none of this program: a crash must not write the
// key tables or a decrypted photo into a file.
TEST(ProcessSetup, NoCoreDumpIsPossibleOnceTheProgramStarts)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(UMBRAVUE_APP_PATH, UMBRAVUE_APP_PATH, nullptr);
        ::_exit(127);
    }
    std::string limit;
    for (int i = 0; i < 200 && limit != "0 0"; ++i) {  // the limit is set first thing in main
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        limit = coreLimitOf(child);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(limit, "0 0");
}

// The environment variable `name` of a running process as its environment block holds it, or
// "<unset>"; "" while it cannot be read.
std::string startEnvironmentOf(pid_t process, const std::string& name)
{
    std::ifstream environ("/proc/" + std::to_string(process) + "/environ", std::ios::binary);
    if (!environ) return {};
    std::string variable;
    while (std::getline(environ, variable, '\0'))
        if (variable.rfind(name + "=", 0) == 0) return variable.substr(name.size() + 1);
    return "<unset>";
}

// The allocator wipes freed memory only when the setting is there as the process starts, and
// the program started the way users start it gets it without running itself a second time (and
// loading its libraries twice): the dynamic loader's log names each library it loads. The
// user's own tunables stay, a perturb setting of theirs included.
TEST(ProcessSetup, TheProgramStartsOnceWithFreedMemoryWiped)
{
    const std::string setting = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";
    struct Case {
        const char* given;  // nullptr: unset
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, setting},
        {"", setting},
        {"glibc.malloc.check=0", "glibc.malloc.check=0:" + setting},
        {"glibc.malloc.perturb=7", "glibc.malloc.perturb=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "unset");
        char pattern[] = "/tmp/umbravue-loader-log-XXXXXX";
        const int log = ::mkstemp(pattern);
        ASSERT_GE(log, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(log, 2);
            if (c.given)
                ::setenv("GLIBC_TUNABLES", c.given, 1);
            else
                ::unsetenv("GLIBC_TUNABLES");
            ::setenv("LD_DEBUG", "files", 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::unsetenv("UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE");
            ::execl(UMBRAVUE_APP_PATH, UMBRAVUE_APP_PATH, nullptr);
            ::_exit(127);
        }
        // Once the process runs the window program, its environment is the one it started with.
        std::string tunables;
        for (int i = 0; i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::error_code error;
            const std::string exe =
                std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error)
                    .string();
            tunables = startEnvironmentOf(child, "GLIBC_TUNABLES");
            if (!error && exe.find("/lib/umbravue/umbravue") != std::string::npos &&
                !tunables.empty())
                break;
        }
        // Qt loads its platform plugin only once main is past the point where a program would
        // run itself again, so every load of the libraries is in the log by then, however slow
        // the machine.
        int qtLoads = 0;
        bool pastStart = false;
        for (int i = 0; i < 600 && !pastStart; ++i) {
            std::ifstream logFile(pattern);
            std::string line;
            qtLoads = 0;
            while (std::getline(logFile, line)) {
                if (line.find("file=libQt6Core.so") != std::string::npos &&
                    line.find("generating link map") != std::string::npos)
                    ++qtLoads;
                pastStart = pastStart || line.find("libqoffscreen.so") != std::string::npos;
            }
            if (!pastStart) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(log);
        std::filesystem::remove(pattern);
        // The C library cuts the value at its first separator as it parses it in place.
        EXPECT_TRUE(pastStart) << "the platform plugin was never loaded";
        EXPECT_FALSE(tunables.empty());
        EXPECT_EQ(c.expected.rfind(tunables, 0), 0U) << tunables << " starts no " << c.expected;
        EXPECT_EQ(qtLoads, 1) << "the program's libraries were loaded " << qtLoads << " times";
    }
}

// The processes of this user whose environment holds `entry` (a NUL-separated list).
std::vector<pid_t> processesWithEnvironment(const std::string& entry, const std::string& name)
{
    std::vector<pid_t> found;
    for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = dir.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(dir.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command != name) continue;
        std::ifstream environ(dir.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0'))
            if (variable == entry) found.push_back(std::stoi(pid));
    }
    return found;
}

// Waits for a child up to 30 s, then kills it; its exit status, or -1.
int waitOrKill(pid_t child)
{
    int status = 0;
    for (int i = 0; i < 600; ++i) {
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

// Without a session bus the program starts none: no dbus-daemon outlives it, nothing is
// written under ~/.dbus. An X display is there, as on a desktop whose bus is gone, so that
// the D-Bus libraries could start a bus (dbus-launch) if the program let them.
TEST(ProcessSetup, WithoutASessionBusNoneIsStartedAndNothingIsLeft)
{
    if (!std::filesystem::exists("/usr/bin/dbus-launch"))
        GTEST_SKIP() << "dbus-launch (dbus-x11) is not installed: no bus could be started";
    if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    char pattern[] = "/tmp/umbravue-home-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(pattern);

    int displayPipe[2];
    ASSERT_EQ(::pipe(displayPipe), 0);
    const pid_t xserver = ::fork();
    ASSERT_GE(xserver, 0);
    if (xserver == 0) {
        ::close(displayPipe[0]);
        const std::string fd = std::to_string(displayPipe[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
                "0", "640x480x24", nullptr);
        ::_exit(127);
    }
    ::close(displayPipe[1]);
    std::string display;
    char c = 0;
    while (::read(displayPipe[0], &c, 1) == 1 && c != '\n') display += c;
    ::close(displayPipe[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::clearenv();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("UMBRAVUE_QUIT_AFTER_FIRST_EXPOSE", "1", 1);
        ::execl(UMBRAVUE_APP_PATH, UMBRAVUE_APP_PATH, nullptr);
        ::_exit(127);
    }
    const int status = waitOrKill(program);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a launched bus settles

    std::vector<pid_t> left;
    for (const char* name : {"dbus-daemon", "dbus-launch"})
        for (const pid_t pid : processesWithEnvironment("HOME=" + home.string(), name))
            left.push_back(pid);
    const bool wroteDbus = std::filesystem::exists(home / ".dbus");
    for (const pid_t pid : left) ::kill(pid, SIGKILL);  // what this test's program started
    ::kill(xserver, SIGTERM);
    ::waitpid(xserver, nullptr, 0);
    std::filesystem::remove_all(home);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(left.empty()) << left.size() << " D-Bus processes outlive the program";
    EXPECT_FALSE(wroteDbus);
}

}  // namespace
