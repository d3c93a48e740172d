#include "platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/platform.h"
#include "temp_folder.h"
#include "tools/args_record.h"

namespace fs = std::filesystem;

namespace {

// record_args.exe writes its command line, as its C runtime and the wide command line read
// it, to the file named by BRISKLET_RECORD_ARGS_OUT in the environment it inherits.
class RecordedStart {
public:
    RecordedStart() { SetEnvironmentVariableW(L"BRISKLET_RECORD_ARGS_OUT", record_.c_str()); }
    ~RecordedStart() { SetEnvironmentVariableW(L"BRISKLET_RECORD_ARGS_OUT", nullptr); }
    RecordedStart(const RecordedStart&) = delete;
    RecordedStart& operator=(const RecordedStart&) = delete;

    std::optional<ArgsRecord> start(const fs::path& argument) {
        fs::remove(record_);
        const Status started = platform::start_detached_process(fs::absolute(BRISKLET_RECORD_ARGS), argument);
        EXPECT_TRUE(started) << started.error();
        if (!started) return std::nullopt;
        return wait_for_args_record(record_);
    }

private:
    TempFolder folder_{"process"};
    fs::path record_ = folder_ / "record";
};

}  // namespace

// The one argument arrives exactly as given, whatever the command-line quoting rules make of
// spaces, quotes and backslashes.
TEST(DetachedProcessWin32, TheArgumentArrivesUnchanged) {
    struct Case {
        const char* name;
        const char* argument;  // UTF-8
    };
    const Case CASES[] = {
        {"plain", "C:\\Users\\me\\photo.png"},
        {"spaces", "C:\\My Pictures\\two  spaces .png"},
        {"tab", "a\tb.png"},
        {"quotes", "say \"hi\" there"},
        {"lone quote", "\""},
        {"trailing backslash", "C:\\folder\\"},
        {"trailing backslashes with a space", "C:\\my folder\\\\"},
        {"backslashes before a quote", "a\\\\\"b\\\"c"},
        {"backslashes inside", "\\\\server\\share\\a b\\c"},
        {"Japanese", "C:\\写真\\日本語 ファイル.png"},
        {"beyond the basic plane", "\xF0\x9F\x98\x80 smile.png"},
        {"empty", ""},
        {"looks like an option", "-rf --help /?"},
        {"shell metacharacters", "a & b | c ^ d %PATH% !x!"},
    };
    RecordedStart recorder;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::optional<ArgsRecord> record = recorder.start(platform::path_from_utf8(c.argument));
        ASSERT_TRUE(record.has_value());
        ASSERT_EQ(record->argv.size(), 2u) << "the C runtime must see exactly one argument";
        EXPECT_EQ(record->argv[1], c.argument);
    }
}

TEST(DetachedProcessWin32, AProgramThatCannotBeStartedIsReported) {
    const TempFolder folder("process-fail");
    struct Case {
        const char* name;
        fs::path program;
        int error;
    };
    const Case CASES[] = {
        {"missing file", folder / "no-such-program.exe", ERROR_FILE_NOT_FOUND},
        {"bare name nowhere on the search path", "brisklet-no-such-tool.exe", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Status started = platform::start_detached_process(c.program, "a.png");
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), platform::os_error_text(c.error));
    }
}

// E without an editor.ini entry starts explorer.exe from the Windows folder, never one lying
// in the current directory or found first on the search path.
TEST(DetachedProcessWin32, TheDesktopShellIsExplorerFromTheWindowsFolder) {
    wchar_t windows[MAX_PATH];
    const UINT length = GetEnvironmentVariableW(L"SystemRoot", windows, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<UINT>(MAX_PATH));
    const fs::path program = platform::desktop_shell_program();
    EXPECT_TRUE(program.is_absolute()) << program;
    EXPECT_EQ(program.filename(), fs::path(L"explorer.exe"));
    EXPECT_TRUE(fs::equivalent(program.parent_path(), fs::path(windows))) << program;
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
}
