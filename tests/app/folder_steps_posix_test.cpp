#include "app/folder_steps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> walk(const fs::path& start, FolderStep step) {
    std::vector<std::string> names;
    fs::path at = start;
    for (;;) {
        const auto found = step_in_folder(at, step);
        if (!found || !found.value()) return names;
        at = *found.value();
        names.push_back(at.filename().native());
    }
}

}  // namespace

// Names are bytes here: ones that are not UTF-8 take a place of their own every time, so a walk
// either way meets every file once.
TEST(FolderStepsPosix, NamesThatAreNotUtf8SortTheSameEveryTime) {
    TempFolder folder("folder-bytes");
    const std::vector<std::string> names = {"a.txt", "caf\xE9.txt", "caf\xE8.txt", "cafe.txt", "caf\xFF\xFE.txt", "d.txt"};
    for (const std::string& name : names) std::ofstream(folder.path() / fs::path(name)) << "x";
    const std::vector<std::string> forward = walk(folder.path() / "0", FolderStep::Next);
    std::vector<std::string> backward = walk(folder.path() / "zzz", FolderStep::Previous);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    std::vector<std::string> sorted = forward, expected = names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(forward.front(), "a.txt");
    EXPECT_EQ(forward[1], "cafe.txt");  // every U+FFFD comes after 'e'
    EXPECT_EQ(forward.back(), "d.txt");
}

// A link to a file counts as the file; a link to nothing, or to a folder, is skipped.
TEST(FolderStepsPosix, LinksCountWhenTheyLeadToAFile) {
    TempFolder folder("folder-links");
    folder.write("a.txt", "x");
    folder.write("target.bin", "x");
    fs::create_directory(folder / "dir");
    fs::create_symlink(folder / "target.bin", folder / "b.txt");
    fs::create_symlink(folder / "missing", folder / "c.txt");
    fs::create_symlink(folder / "dir", folder / "d.txt");
    folder.write("e.txt", "x");
    EXPECT_EQ(walk(folder / "a.txt", FolderStep::Next), (std::vector<std::string>{"b.txt", "e.txt"}));
}

TEST(FolderStepsPosix, AFolderWithoutReadPermissionIsAFailure) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder";
    TempFolder folder("folder-denied");
    folder.write("a.txt", "x");
    ::chmod(folder.path().c_str(), 0300);  // searchable, not listable
    const auto found = step_in_folder(folder / "a.txt", FolderStep::Next);
    ::chmod(folder.path().c_str(), 0700);
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().find("(os error 13)"), std::string::npos) << found.error();
}
