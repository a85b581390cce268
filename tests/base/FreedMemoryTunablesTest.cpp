// The allocator setting the launcher and the window program put into the environment.
#include "base/FreedMemoryTunables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> tunables()
{
    const char* value = std::getenv("GLIBC_TUNABLES");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setTunables(const std::optional<std::string>& value)
{
    if (value)
        ::setenv("GLIBC_TUNABLES", value->c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

// Appended to what the user has, never in place of it; a perturb setting of the user's own
// stays, and a value too long to extend is left as it is rather than cut.
TEST(FreedMemoryTunables, AppendsToTheUsersValueAndKeepsTheirPerturbSetting)
{
    const std::string setting = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";
    const std::string longValue = "glibc.malloc.check=0" + std::string(1100, '0');
    struct Case {
        std::optional<std::string> given;
        bool changed;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, setting},
        {"", true, setting},
        {"glibc.malloc.check=0", true, "glibc.malloc.check=0:" + setting},
        {"glibc.malloc.perturb=7", false, "glibc.malloc.perturb=7"},
        {"glibc.malloc.check=0:glibc.malloc.perturb=7", false,
         "glibc.malloc.check=0:glibc.malloc.perturb=7"},
        {setting, false, setting},  // a second start
        {longValue, false, longValue},
    };
    const std::optional<std::string> own = tunables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given->substr(0, 60) : "unset");
        setTunables(c.given);
        EXPECT_EQ(umbravue::base::putFreedMemoryTunables(), c.changed);
        EXPECT_EQ(tunables(), c.expected);
    }
    setTunables(own);
}

}  // namespace
