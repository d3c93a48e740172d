#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/new_file_fixture.h"
#include "platform/platform.h"
#include "process_id.h"

namespace fs = std::filesystem;
using new_file_fixture::NewFileTest;
using new_file_fixture::names_in;

TEST_F(NewFileTest, FreshUnguessableNamesOfFixedLengthInTheFolder) {
    platform::OutputFolder folder = open_out();
    std::set<std::string> names;
    std::vector<platform::NewFile> files;
    const std::string pid = std::to_string(test_process_id());
    for (int i = 0; i < 20; ++i) {
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file) << file.error();
        const fs::path path = file.value().path();
        EXPECT_EQ(path.parent_path(), dir_ / "out");
        const std::string name = path.filename().string();
        EXPECT_EQ(name.size(), 24u) << name;
        EXPECT_EQ(name.rfind(".brisklet-", 0), 0u) << name;
        // Nothing of the process id; a short one (wine's are two digits) turns up in random
        // letters and digits by chance.
        if (pid.size() >= 4) {
            EXPECT_EQ(name.find(pid), std::string::npos) << name;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        names.insert(name);
        files.push_back(std::move(file.value()));
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(names_in(dir_ / "out"), names);
    files.clear();
    EXPECT_TRUE(names_in(dir_ / "out").empty());
}

// Moving a file over a folder is refused (POSIX: "is a directory", Windows: "access denied")
// and the temporary goes.
TEST_F(NewFileTest, FailedReplaceLeavesNoTemporary) {
    fs::create_directories(dir_ / "out" / "taken" / "inside");
    {
        platform::OutputFolder folder = open_out();
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.value().write("x", 1));
        const Status moved = file.value().replace("taken");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), platform::errno_text(EISDIR));
    }
    EXPECT_EQ(names_in(dir_ / "out"), std::set<std::string>{"taken"});
}
