/*
 * Checks on Windows that a new file which cannot be moved onto its final name reports the system's
 * error and leaves nothing behind.
 */
#include "platform/new_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "platform/new_file_fixture.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using new_file_fixture::NewFileTest;
using new_file_fixture::names_in;

// Windows refuses to move a file over a folder with "access denied".
TEST_F(NewFileTest, FailedReplaceLeavesNoTemporary) {
    fs::create_directories(dir_ / "out" / "taken" / "inside");
    {
        platform::OutputFolder folder = open_out();
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.value().write("x", 1));
        const Status moved = file.value().replace("taken");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), platform::os_error_text(ERROR_ACCESS_DENIED));
    }
    // Listed after the inner scope has closed, so the file object is already destroyed and only
    // the blocking folder may remain.
    EXPECT_EQ(names_in(dir_ / "out"), std::set<std::string>{"taken"});
}
