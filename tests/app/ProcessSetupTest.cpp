// The program as a process, seen from outside while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

}  // namespace
