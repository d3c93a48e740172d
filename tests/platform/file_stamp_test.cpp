#include "platform/file_stamp.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace fs = std::filesystem;

// Each way another program changes a file changes its stamp; looking twice at an unchanged file
// gives the same stamp, and a file that is not there gives none.
TEST(FileStamp, TellsAChangedFileFromTheSameOne) {
    TempFolder folder("file-stamp");
    const fs::path path = folder.write("notes.txt", "one");
    const auto first = platform::file_stamp(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 3u);
    EXPECT_EQ(platform::file_stamp(path), first);

    struct Case {
        const char* what;
        void (*change)(const fs::path& path);
    };
    const Case CASES[] = {
        {"appended to", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "two"; }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 1); }},
        {"written anew, longer", [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "a longer text"; }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
    };
    std::optional<platform::FileStamp> before = first;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        c.change(path);
        const auto after = platform::file_stamp(path);
        EXPECT_NE(after, before);
        before = after;
    }
    EXPECT_FALSE(platform::file_stamp(path).has_value());
    EXPECT_FALSE(platform::file_stamp(folder / "never" / "there.txt").has_value());
}
