#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/file_size_limit.h"
#include "platform/new_file_fixture.h"
#include "platform/platform.h"

// Symbolic links, file size limits and permission bits, as only POSIX systems give them to any user.

namespace fs = std::filesystem;
using new_file_fixture::NewFileTest;
using new_file_fixture::names_in;
using new_file_fixture::read_file;
using new_file_fixture::write_file;
using platform::FolderLink;

// The output name may be as long as the file system allows: the temporary's name never adds to it.
TEST_F(NewFileTest, ReplaceMovesOverAnyLegalNameAndOnlyThatName) {
    write_file(dir_ / "elsewhere" / "victim", "precious");
    fs::create_symlink(dir_ / "elsewhere" / "victim", dir_ / "out" / "link.pdf");
    std::string japanese;
    for (int i = 0; i < 74; ++i) japanese += "日";
    struct Case {
        std::string name;
    };
    const Case CASES[] = {{"a"}, {std::string(255, 'n')}, {japanese + "_compressed.png"}, {"link.pdf"}};
    platform::OutputFolder folder = open_out();
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file.value().write("new", 3));
        const Status moved = file.value().replace(c.name);
        ASSERT_TRUE(moved) << moved.error();
        EXPECT_EQ(read_file(dir_ / "out" / c.name), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out" / c.name)));
    }
    EXPECT_EQ(read_file(dir_ / "elsewhere" / "victim"), "precious");
    EXPECT_EQ(names_in(dir_ / "out").size(), std::size(CASES));
}

// A folder swapped for a link after it was opened still receives the files.
TEST_F(NewFileTest, FilesLandInTheFolderThatWasOpened) {
    platform::OutputFolder folder = open_out();
    fs::rename(dir_ / "out", dir_ / "moved");
    fs::create_symlink(dir_ / "elsewhere", dir_ / "out");
    auto file = platform::create_new_file(folder);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.value().write("page", 4));
    ASSERT_TRUE(file.value().replace("p01.pdf"));
    EXPECT_EQ(read_file(dir_ / "moved" / "p01.pdf"), "page");
    EXPECT_TRUE(names_in(dir_ / "elsewhere").empty());
}

TEST_F(NewFileTest, OpeningAFolder) {
    write_file(dir_ / "file", "x");
    fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
    struct Case {
        const char* name;
        FolderLink link;
        bool create;
        int error;  // 0: opened
    };
    const Case CASES[] = {
        {"out", FolderLink::Refuse, false, 0},
        {"new", FolderLink::Refuse, true, 0},
        {"new", FolderLink::Refuse, true, 0},  // made by the case before
        {"absent", FolderLink::Refuse, false, ENOENT},
        {"link", FolderLink::Follow, false, 0},
        {"link", FolderLink::Refuse, true, ELOOP},
        {"dangling", FolderLink::Refuse, true, ELOOP},
        {"file", FolderLink::Refuse, true, ENOTDIR},
        {"absent/deeper", FolderLink::Refuse, true, ENOENT},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto folder = platform::open_output_folder(dir_ / c.name, c.link, c.create);
        if (c.error == 0) {
            EXPECT_TRUE(folder) << folder.error();
        } else {
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), platform::os_error_text(c.error));
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_TRUE(names_in(dir_ / "elsewhere").empty());
}

// A file size limit makes the system refuse the write as a full disk would, without root.
TEST_F(NewFileTest, AFailedWriteSaysWhy) {
    platform::OutputFolder folder = open_out();
    auto file = platform::create_new_file(folder);
    ASSERT_TRUE(file);
    const Status written = [&] {
        const FileSizeLimit limit(4);
        EXPECT_TRUE(limit.active());
        return file.value().write("too long", 8);
    }();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), platform::os_error_text(EFBIG));
}

// A folder the user may write to but not list still takes the copy.
TEST_F(NewFileTest, AFolderThatCannotBeListed) {
    fs::permissions(dir_ / "out", fs::perms::owner_write | fs::perms::owner_exec);
    {
        auto folder = platform::open_output_folder(dir_ / "out", FolderLink::Follow, false);
        ASSERT_TRUE(folder) << folder.error();
        auto file = platform::create_new_file(folder.value());
        ASSERT_TRUE(file) << file.error();
        ASSERT_TRUE(file.value().write("copy", 4));
        EXPECT_TRUE(file.value().replace("kept.png"));
    }
    fs::permissions(dir_ / "out", fs::perms::owner_all);
    EXPECT_EQ(read_file(dir_ / "out" / "kept.png"), "copy");
    EXPECT_EQ(names_in(dir_ / "out"), std::set<std::string>{"kept.png"});
}
