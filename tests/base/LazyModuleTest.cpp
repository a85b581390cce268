#include "base/LazyModule.h"

#include <gtest/gtest.h>

namespace umbravue::base {
namespace {

// A module that is missing (or needs a library that is) and one without the entry point give
// no table and a reason naming what is missing; the program then shows that, not a crash.
TEST(LazyModule, WhatCannotBeLoadedGivesTheReasonInsteadOfATable)
{
    const struct {
        const char* file;
        const char* entry;
        const char* named;
    } cases[] = {
        {"libumbravue-no-such-module.so", "umbravueNoSuchTable", "libumbravue-no-such-module.so"},
        {"libm.so.6", "umbravueNoSuchTable", "umbravueNoSuchTable"},
    };
    for (const auto& c : cases) {
        const ModuleLoad load = loadModule(c.file, c.entry);
        EXPECT_EQ(load.table, nullptr) << c.file;
        EXPECT_NE(load.error.find(c.named), std::string::npos) << load.error;
    }
}

}  // namespace
}  // namespace umbravue::base
