/*
 * Checks that a FileError keeps its path and code and joins them into one text, path first, for
 * the program's own faults and for system errors alike.
 */
#include "base/FileError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace umbravue::base {
namespace {

TEST(FileError, CarriesThePathAndTheReasonAndSaysThemInEnglish)
{
    // The value 99 is a fault without a text of its own, which must still give a message; the
    // permission case asks generic_category for its wording, so the test does not depend on the C
    // library's phrasing.
    const struct {
        std::error_code code;
        std::string what;
    } cases[] = {
        {FileFault::NotRegularFile, "/p/a.jpg: not a regular file"},
        {FileFault::ChangedWhileRead, "/p/a.jpg: the file changed while it was read"},
        {FileFault::AlreadyClosed, "/p/a.jpg: the file is already closed"},
        {make_error_code(static_cast<FileFault>(99)), "/p/a.jpg: unknown fault"},
        {std::make_error_code(std::errc::permission_denied),
         "/p/a.jpg: " + std::generic_category().message(EACCES)},
    };
    for (const auto& c : cases) {
        const FileError error("/p/a.jpg", c.code);
        EXPECT_EQ(error.what(), c.what);
        EXPECT_EQ(error.path(), "/p/a.jpg");
        EXPECT_EQ(error.code(), c.code);
    }
    EXPECT_EQ(std::error_code(FileFault::ChangedWhileRead), FileFault::ChangedWhileRead);
    EXPECT_NE(std::error_code(FileFault::NotRegularFile),
              std::error_code(1, std::generic_category()));  // its own category, not errno 1
}

}  // namespace
}  // namespace umbravue::base
