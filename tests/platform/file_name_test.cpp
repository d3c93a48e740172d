#include "platform/file_name.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Output names are built from these: the compressed copy falls back to "output", the split
// pages to "page", and both go beside the source.
TEST(FileName, StemAndFolderOfThePathsToolsAreGiven) {
    struct Case {
        fs::path path;
        bool has_name;
        const char* stem;  // with the fallback "-"
        fs::path folder;
    };
    const Case CASES[] = {
        {"/photos/IMG_01.JPEG", true, "IMG_01", "/photos"},
        {"a/archive.tar.gz", true, "archive.tar", "a"},
        {"report.pdf", true, "report", "."},
        {"/a/.png", true, ".png", "/a"},  // a leading dot starts no extension
        // Trailing separators name the same file: the system reads "notes.txt/" as notes.txt.
        {"/a/", true, "a", "/"},
        {"notes.txt/", true, "notes", "."},
        {"dir/notes.txt//", true, "notes", "dir"},
        {"a/./", false, "-", "a"},
        {"a/.", false, "-", "a"},
        {"a/..", false, "-", "a"},
        {"..", false, "-", "."},
        {"/", false, "-", "/"},
        {"", false, "-", "."},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(platform::has_file_name(c.path), c.has_name);
        EXPECT_EQ(platform::file_stem_or(c.path, "-"), c.stem);
        EXPECT_EQ(platform::folder_of(c.path), c.folder);
    }
}

}  // namespace
