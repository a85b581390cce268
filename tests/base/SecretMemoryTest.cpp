#include "base/SecretMemory.h"
#include "../AddressSanitizer.h"
#include "base/ProcessProtection.h"
#include "base/Wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace umbravue::base {
namespace {

// The VmFlags line of the mapping that holds `address`, as the system reports it.
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > 20) {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line + " ";
    }
    return {};
}

bool hasFlag(const std::string& flags, const char* flag)
{
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

// Key material stays out of core dumps and out of swap; photo bytes stay out of core dumps.
TEST(SecretMemory, SecretsAreNeverDumpedAndKeysAreLocked)
{
    SecretBytes key(245'760, 7);
    SecretBuffer photo;
    photo.resize(3'000'000);
    photo.back() = 1;
    std::vector<char16_t, WipingAllocator<char16_t>> code(u"код", u"код" + 3);

    const struct {
        const char* what;
        const void* data;
        bool locked;
    } cases[] = {
        {"key", key.data(), true}, {"code", code.data(), true}, {"photo", photo.data(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string flags = mappingFlags(c.data);
        ASSERT_FALSE(flags.empty());
        EXPECT_TRUE(hasFlag(flags, "dd")) << flags;
#if !defined(UMBRAVUE_ADDRESS_SANITIZER)  // AddressSanitizer makes mlock do nothing
        if (!secretMemoryLockRefused()) {
            EXPECT_EQ(hasFlag(flags, "lo"), c.locked) << flags;
        }
#endif
    }
    EXPECT_EQ(key[245'759], 7);
}

// A batch takes the same block for every photo: the block comes back to it, and never with
// the bytes of the photo before.
TEST(SecretMemory, AWorkingBlockGivenBackServesTheNextOfItsLengthWiped)
{
    constexpr std::size_t Length = std::size_t{1} << 20;
    void* first = allocateSecretPages(Length, SwapGuard::Unlocked);
    std::memset(first, 0xAB, Length);
    releaseSecretPages(first, Length, SwapGuard::Unlocked);
    auto* again = static_cast<unsigned char*>(allocateSecretPages(Length, SwapGuard::Unlocked));
    EXPECT_EQ(static_cast<void*>(again), first);
    EXPECT_EQ(static_cast<std::size_t>(std::count(again, again + Length, 0)), Length);
    EXPECT_TRUE(hasFlag(mappingFlags(again), "dd"));
    releaseSecretPages(again, Length, SwapGuard::Unlocked);
}

// A block given back with the length that was written is wiped that far, and comes back
// all zero: the rest was never written.
TEST(SecretMemory, AWorkingBlockWrittenInPartComesBackWiped)
{
    constexpr std::size_t Length = std::size_t{2} << 20;
    for (const std::size_t written :
         {std::size_t{0}, std::size_t{4096 + 17}, Length / 2, Length, Length + 1}) {
        SCOPED_TRACE(written);
        auto* block = static_cast<unsigned char*>(allocateSecretPages(Length, SwapGuard::Unlocked));
        std::memset(block, 0xAB, std::min(written, Length));
        releaseSecretPages(block, Length, written, SwapGuard::Unlocked);
        auto* again = static_cast<unsigned char*>(allocateSecretPages(Length, SwapGuard::Unlocked));
        EXPECT_EQ(again, block);
        EXPECT_EQ(static_cast<std::size_t>(std::count(again, again + Length, 0)), Length);
        releaseSecretPages(again, Length, 0, SwapGuard::Unlocked);
    }
}

TEST(ProcessProtection, NoCoreDumpIsPossibleAfterStart)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);  // as a user who asked for core dumps
        keepOutOfCoreDumps();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        const bool safe = ::prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        ::_exit(safe ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace umbravue::base

// A thread given a small stack (the system's default can be set that low) wipes what it has
// of its stack, no more: the wipe must not run off the stack's end.
TEST(StackWipe, StaysWithinASmallThreadStack)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t(128) * 1024), 0);
    pthread_t thread;
    const auto wipeAll = [](void*) -> void* {
        umbravue::base::wipeStackBelow();  // asks for 256 KiB
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, wipeAll, nullptr), 0);
    EXPECT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}
