#include "platform/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/file_size_limit.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using platform::FolderLink;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class NewFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("brisklet-newfile-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "out");
        fs::create_directories(dir_ / "elsewhere");
    }
    void TearDown() override { fs::remove_all(dir_); }

    platform::OutputFolder open_out() {
        auto folder = platform::open_output_folder(dir_ / "out", FolderLink::Refuse, false);
        EXPECT_TRUE(folder) << folder.error();
        return std::move(folder.value());
    }

    fs::path dir_;
};

}  // namespace

TEST_F(NewFileTest, FreshUnguessableNamesOfFixedLengthInTheFolder) {
    platform::OutputFolder folder = open_out();
    std::set<std::string> names;
    std::vector<platform::NewFile> files;
    for (int i = 0; i < 20; ++i) {
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file) << file.error();
        const fs::path path = file.value().path();
        EXPECT_EQ(path.parent_path(), dir_ / "out");
        const std::string name = path.filename().string();
        EXPECT_EQ(name.size(), 24u) << name;
        EXPECT_EQ(name.rfind(".brisklet-", 0), 0u) << name;
        EXPECT_EQ(name.find(std::to_string(::getpid())), std::string::npos) << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        names.insert(name);
        files.push_back(std::move(file.value()));
    }
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(names_in(dir_ / "out"), names);
    files.clear();
    EXPECT_TRUE(names_in(dir_ / "out").empty());
}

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

TEST_F(NewFileTest, FailedReplaceLeavesNoTemporary) {
    fs::create_directories(dir_ / "out" / "taken" / "inside");
    {
        platform::OutputFolder folder = open_out();
        auto file = platform::create_new_file(folder);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.value().write("x", 1));
        const Status moved = file.value().replace("taken");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), platform::os_error_text(EISDIR));
    }
    EXPECT_EQ(names_in(dir_ / "out"), std::set<std::string>{"taken"});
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
