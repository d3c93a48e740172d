/*
 * Launches an external tool through open_externally_in and checks what the tool received or which
 * notice came of it. Each launch relies on an editor.ini written beforehand into a temporary
 * folder, and moves the notices of its frame into the App, where the tests read them. The recorder
 * learns from an environment variable where to write its arguments, and the test waits for that
 * file.
 */
#include "app/external_launch.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "headless/headless.h"
#include "platform/platform.h"
#include "temp_folder.h"
#include "tools/args_record.h"

namespace fs = std::filesystem;

namespace {

// E with editor.ini taken from a folder of the test's own; the tool is record_args.exe.
class ExternalLaunchWin32Test : public testing::Test {
protected:
    // A child process inherits the environment, so the recorder gets its output path without
    // anything added to the command line under test.
    void SetUp() override { SetEnvironmentVariableW(L"BRISKLET_RECORD_ARGS_OUT", record_.c_str()); }
    void TearDown() override { SetEnvironmentVariableW(L"BRISKLET_RECORD_ARGS_OUT", nullptr); }

    // Binary mode keeps \r\n and \n as given. The temporary stream closes at the end of the
    // statement, before a launch reads the file.
    void write_config(const std::string& content) {
        std::ofstream(folder_ / "editor.ini", std::ios::binary) << content;
    }

    void launch(const fs::path& path) {
        // A record left by the previous case would satisfy the wait and hide a launch that never
        // happened.
        fs::remove(record_);
        app_ = App{};
        app_.file_path = path;
        Frame frame = ui_.make_frame(7.0);
        open_externally_in(path, frame, folder_.path());
        for (NoticeRequest& notice : frame.notices) post_notice(app_, frame, std::move(notice.text), notice.ok);
    }

    const std::string recorder_ = platform::path_display_text(fs::absolute(BRISKLET_RECORD_ARGS));
    // Must stay above record_, whose initializer uses it: members are initialized in declaration
    // order.
    TempFolder folder_{"launch-win32"};
    fs::path record_ = folder_ / "record";
    HeadlessUi ui_;
    App app_;
};

}  // namespace

// The configured program gets the file as its one argument, relative paths behind ".\", so
// that no name passes for an option.
TEST_F(ExternalLaunchWin32Test, ConfiguredToolGetsThePathAsItsOnlyArgument) {
    // The jpg entry names a program that does not exist, so picking it by mistake yields no
    // record. The upper-case .PNG below must still match png.
    write_config("# tools\r\njpg: C:\\no\\such\\viewer.exe\r\npng: " + recorder_ + "\r\n");
    struct Case {
        const char* path;      // UTF-8
        const char* argument;  // UTF-8, as the tool receives it
    };
    const Case CASES[] = {
        {"C:\\Users\\me\\report.PNG", "C:\\Users\\me\\report.PNG"},
        {"C:\\My Pictures\\with  two spaces.png", "C:\\My Pictures\\with  two spaces.png"},
        {"D:\\日本語 フォルダ\\写真.png", "D:\\日本語 フォルダ\\写真.png"},
        {"\\\\server\\share\\a b.png", "\\\\server\\share\\a b.png"},
        {"sub dir\\a.png", ".\\sub dir\\a.png"},
        {"-rf x.png", ".\\-rf x.png"},
        {"..\\up\\a.png", "..\\up\\a.png"},
        {"C:a.png", "C:a.png"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path);
        launch(platform::path_from_utf8(c.path));
        EXPECT_FALSE(app_.notice.has_value()) << *app_.notice;
        const std::optional<ArgsRecord> record = wait_for_args_record(record_);
        ASSERT_TRUE(record.has_value());
        // argv[0] is the program itself, so two entries mean one argument; a path split at its
        // spaces would give more.
        ASSERT_EQ(record->argv.size(), 2u);
        EXPECT_EQ(record->argv[1], c.argument);
    }
}

TEST_F(ExternalLaunchWin32Test, StartFailuresBecomeNotices) {
    const std::string missing = platform::path_display_text(folder_ / "viewer.exe");
    write_config("jpg: " + missing + "\njpg: " + recorder_ + "\npng: brisklet-no-such-tool.exe\n");
    const std::string TOOL = "外部ツールを起動できませんでした（";
    struct Case {
        const char* name;
        const char* file;
        std::string notice;
    };
    const Case CASES[] = {
        {"missing program, the second entry is not tried", "a.jpg",
         TOOL + missing + "）: " + platform::os_error_text(ERROR_FILE_NOT_FOUND)},
        {"bare name not on the search path", "a.png",
         TOOL + "brisklet-no-such-tool.exe）: " + platform::os_error_text(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        launch(folder_ / c.file);
        ASSERT_TRUE(app_.notice.has_value());
        EXPECT_EQ(*app_.notice, c.notice);
        EXPECT_FALSE(app_.notice_ok);
    }
    EXPECT_FALSE(fs::exists(record_));
}
