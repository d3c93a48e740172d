/*
 * Starts real programs and checks the arguments they receive, the notices that failed starts
 * produce, and that no child process stays behind. A recorder program plays both the configured
 * tool and the desktop shell; it reports its arguments, working directory and pid in a file named
 * through the environment. Starting does not wait for the program, so the tests wait for that file
 * before they compare. Most tests write an editor.ini, call launch for a path, and then read
 * either the record or the app's notice.
 */
#include "app/external_launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "headless/headless.h"
#include "platform/platform.h"
#include "temp_folder.h"
#include "tools/args_record.h"

namespace fs = std::filesystem;

namespace {

using Record = ArgsRecord;

class ExternalLaunchTest : public testing::Test {
protected:
    // The environment is shared by the whole process and inherited by started programs, which is
    // how the recorder learns where to write. PATH is narrowed to one folder, so a real xdg-open
    // on the machine cannot be started by accident.
    void SetUp() override {
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "shell");
        ::setenv("BRISKLET_RECORD_ARGS_OUT", record_.c_str(), 1);
        if (const char* path = std::getenv("PATH")) saved_path_ = path;
        // The desktop shell is found through PATH; here it is the recorder under that name.
        fs::create_symlink(BRISKLET_RECORD_ARGS, dir_ / "shell" / "xdg-open");
        ::setenv("PATH", (dir_ / "shell").c_str(), 1);
    }

    // Runs even when a test stops at a failed ASSERT, so PATH and the linger time set by one test
    // do not reach the next.
    void TearDown() override {
        if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
        else ::unsetenv("PATH");
        ::unsetenv("BRISKLET_RECORD_ARGS_OUT");
        ::unsetenv("BRISKLET_RECORD_ARGS_LINGER_MS");
    }

    // Opening the stream truncates the file, so each call replaces all earlier entries.
    void write_config(std::string_view content) { std::ofstream(dir_ / "config" / "editor.ini", std::ios::binary) << content; }

    // Presses E for `path` with editor.ini taken from the test's config folder.
    void launch(const fs::path& path, bool with_config = true) {
        // The old record has to go before the start, or wait_for_record could return the one from
        // the previous launch.
        fs::remove(record_);
        // A new App drops the previous notice, so what the app holds afterwards speaks for this
        // start alone.
        app_ = App{};
        app_.file_path = path;
        Frame frame = ui_.make_frame(7.0);
        open_externally_in(path, frame, with_config ? std::optional<fs::path>(dir_ / "config") : std::nullopt);
        // No full frame is run here, so the requests left on the frame are posted to the app by
        // hand.
        for (NoticeRequest& notice : frame.notices) post_notice(app_, frame, std::move(notice.text), notice.ok);
    }

    std::optional<Record> wait_for_record() { return wait_for_args_record(record_); }

    HeadlessUi ui_;
    App app_;
    TempFolder folder_{"launch"};
    const fs::path dir_ = folder_.path();
    const fs::path record_ = dir_ / "record";
    // Empty when PATH was not set at all, in which case TearDown unsets it instead of restoring
    // it.
    std::optional<std::string> saved_path_;
};

// waitpid fails with ECHILD when the process has no children, running or exited. A running child
// gives 0, and an exited one is reaped by this very call, so a leftover zombie is reported once
// and then gone.
bool has_children() {
    errno = 0;
    return !(::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

// A field of /proc/PID/status ("PPid", "State"), or empty when the process is gone.
std::string status_field(int pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(name + ":", 0) == 0) return line.substr(name.size() + 1);
    // Also reached when the file could not be opened, because getline then fails at once.
    return {};
}

// Gives -1 for a process that is already gone, which cannot equal a real pid. The field still
// starts with a tab, which stoi skips.
int parent_of(int pid) {
    const std::string field = status_field(pid, "PPid");
    return field.empty() ? -1 : std::stoi(field);
}

// Z marks a process that has exited but has not been reaped. One that is gone altogether has an
// empty field and gives false.
bool is_zombie(int pid) { return status_field(pid, "State").find('Z') != std::string::npos; }

}  // namespace

TEST_F(ExternalLaunchTest, ConfiguredToolGetsThePathAsItsOnlyArgument) {
    write_config(std::string("# tools\njpg: /no/such/viewer\npng: ") + BRISKLET_RECORD_ARGS + "\n");
    // Names that a shell, an option parser or an encoding step could change. The arguments are
    // compared exactly, so splitting or added quotes would show. "report.PNG" also needs its
    // extension lower-cased to match the png entry.
    const char* NAMES[] = {
        "report.PNG",
        "with  two spaces.png",
        "quote\" and 'single'.png",
        "-leading hyphen.png",
        "--help.png",
        "日本語 ファイル.png",
        "back\\slash\\.png",
        "$(touch pwned) `id` ; | & *.png",
        "new\nline\ttab.png",
        "not utf-8 \xFF\xFE.png",
    };
    for (const char* name : NAMES) {
        SCOPED_TRACE(name);
        launch(dir_ / name);
        EXPECT_FALSE(app_.notice.has_value());
        const std::optional<Record> record = wait_for_record();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->argv, (std::vector<std::string>{BRISKLET_RECORD_ARGS, (dir_ / name).string()}));
        EXPECT_EQ(record->cwd, fs::current_path().string());
    }
    // Had a name passed through a shell, its $(touch pwned) would have created this file in the
    // working directory that the program inherits.
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

// A relative path reaches the program as the same file behind "./": bare, it could be read as
// an option ("-rf") or, by the desktop shell, as a URL ("mailto:…").
TEST_F(ExternalLaunchTest, RelativePathsStayRelativeBehindDotSlash) {
    write_config(std::string("png: ") + BRISKLET_RECORD_ARGS + "\ncsv: " + BRISKLET_RECORD_ARGS + "\n");
    struct Case {
        fs::path path;
        std::string argument;
    };
    // Absolute paths and those starting with "./" or "../" stay as they are. A leading full stop
    // alone is not enough: ".hidden.png" still gets "./" in front.
    const Case CASES[] = {
        {"sub dir/a.png", "./sub dir/a.png"},
        {"a.png", "./a.png"},
        {"-rf x.png", "./-rf x.png"},
        {"--version.png", "./--version.png"},
        {"mailto:a@example.com?attach=/etc/passwd&x=.csv", "./mailto:a@example.com?attach=/etc/passwd&x=.csv"},
        {"https:/example.com/a.png", "./https:/example.com/a.png"},
        {"file:a.png", "./file:a.png"},
        {"./a.png", "./a.png"},
        {"../up/a.png", "../up/a.png"},
        {".hidden.png", "./.hidden.png"},
        {"/abs/-rf.png", "/abs/-rf.png"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.path.string());
        launch(c.path);
        const std::optional<Record> record = wait_for_record();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->argv, (std::vector<std::string>{BRISKLET_RECORD_ARGS, c.argument}));
        EXPECT_EQ(record->cwd, fs::current_path().string());
    }

    // The desktop shell gets the same form.
    for (const Case& c : {Case{"mailto:a@example.com?attach=x", "./mailto:a@example.com?attach=x"},
                          Case{"README", "./README"}}) {
        SCOPED_TRACE(c.path.string());
        launch(c.path);
        const std::optional<Record> record = wait_for_record();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->argv, (std::vector<std::string>{"xdg-open", c.argument}));
    }
}

TEST_F(ExternalLaunchTest, DesktopShellWhenNoEntryMatches) {
    // The png entry names a program that does not exist. If "a.png" were matched against it in the
    // case without a folder, the start would fail with a notice instead of reaching the shell.
    write_config("png: /no/such/tool\ntxt:\n");
    struct Case {
        const char* name;
        fs::path path;
        bool with_config;
    };
    const Case CASES[] = {
        {"no extension", dir_ / "README", true},
        {"leading dot only", dir_ / ".gitignore", true},
        {"empty extension", dir_ / "name.", true},
        {"extension without an entry", dir_ / "notes.md", true},
        {"entry with an empty program", dir_ / "notes.txt", true},
        {"no executable folder", dir_ / "a.png", false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        launch(c.path, c.with_config);
        EXPECT_FALSE(app_.notice.has_value());
        const std::optional<Record> record = wait_for_record();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->argv, (std::vector<std::string>{"xdg-open", c.path.string()}));
    }

    // A file that is not UTF-8 as a whole counts as no file.
    write_config("# \x83\x65\x83\x58\x83\x67\npng: /no/such/tool\n");
    launch(dir_ / "a.png");
    EXPECT_FALSE(app_.notice.has_value());
    const std::optional<Record> record = wait_for_record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->argv.at(0), "xdg-open");
}

TEST_F(ExternalLaunchTest, StartFailuresBecomeNotices) {
    std::ofstream(dir_ / "not-executable.sh") << "#!/bin/sh\n";
    // Replaces the whole mode. With no execute bit for anyone, even root is refused with EACCES.
    fs::permissions(dir_ / "not-executable.sh", fs::perms::owner_read | fs::perms::owner_write);
    const std::string not_executable = (dir_ / "not-executable.sh").string();
    const std::string directory = (dir_ / "config").string();
    // The second jpg entry names a program that works, so falling through to it would leave a
    // record instead of the expected notice.
    write_config("jpg: /no/such/viewer\njpg: " + std::string(BRISKLET_RECORD_ARGS) + "\npng: brisklet-no-such-tool\n" +
                 "gif: " + not_executable + "\ntif: " + directory + "\n");

    const std::string TOOL = "外部ツールを起動できませんでした（";
    struct Case {
        const char* name;
        const char* file;
        std::string notice;
    };
    const Case CASES[] = {
        {"missing program, the second entry is not tried", "a.jpg",
         TOOL + "/no/such/viewer）: " + platform::os_error_text(ENOENT)},
        {"bare name not on the search path", "a.png", TOOL + "brisklet-no-such-tool）: " + platform::os_error_text(ENOENT)},
        {"file without execute permission", "a.gif", TOOL + not_executable + "）: " + platform::os_error_text(EACCES)},
        {"directory", "a.tif", TOOL + directory + "）: " + platform::os_error_text(EACCES)},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        launch(dir_ / c.file);
        ASSERT_TRUE(app_.notice.has_value());
        EXPECT_EQ(*app_.notice, c.notice);
        EXPECT_FALSE(app_.notice_ok);
        EXPECT_EQ(app_.notice_time, 7.0);
    }
    EXPECT_EQ(platform::os_error_text(ENOENT), "No such file or directory (os error 2)");
    // Neither the later jpg entry nor the shell ran for the failed tool.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A stray program would write its record some time after launch returns, hence the pause
    // before this check.
    EXPECT_FALSE(fs::exists(record_));

    // With xdg-open gone, the shell itself cannot be started. That failure has its own wording and
    // names no program.
    fs::remove(dir_ / "shell" / "xdg-open");
    launch(dir_ / "README");
    EXPECT_EQ(app_.notice, "既定のアプリで開けませんでした: " + platform::os_error_text(ENOENT));
    EXPECT_FALSE(app_.notice_ok);
}

TEST_F(ExternalLaunchTest, NoChildIsLeftBehind) {
    write_config(std::string("png: ") + BRISKLET_RECORD_ARGS + "\n");
    // has_children looks at the whole process, so a child from before this test would spoil the
    // checks that follow.
    ASSERT_FALSE(has_children());

    // Still running when the start returns, then exiting: never our child, so never our zombie.
    ::setenv("BRISKLET_RECORD_ARGS_LINGER_MS", "300", 1);
    launch(dir_ / "a.png");
    EXPECT_FALSE(has_children());
    const std::optional<Record> record = wait_for_record();
    ASSERT_TRUE(record.has_value());
    // Signal 0 delivers nothing and only checks that the pid exists. The recorder lingers for 300
    // ms, so the next check is made about a program that has not simply been reaped already.
    EXPECT_EQ(::kill(record->pid, 0), 0);  // still running
    EXPECT_FALSE(has_children());

    // Re-parented before the start returned. Once it exits, reaping it is its new parent's job.
    EXPECT_NE(parent_of(record->pid), ::getpid());
    // Polls for about 5 seconds at most, 500 times 10 ms. Both a missing pid and a zombie end the
    // wait, since when the new parent reaps it is out of this test's hands.
    for (int i = 0; i < 500 && ::kill(record->pid, 0) == 0 && !is_zombie(record->pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(::kill(record->pid, 0) != 0 || is_zombie(record->pid));
    EXPECT_FALSE(has_children());

    // Failed starts leave nothing either.
    write_config("png: /no/such/tool\n");
    launch(dir_ / "a.png");
    EXPECT_TRUE(app_.notice.has_value());
    EXPECT_FALSE(has_children());
}

// E acts on the file's path, not on a loaded document, so a file the app failed to show can still
// be handed to another program. Unlike launch, this goes through the key press and a full frame.
TEST_F(ExternalLaunchTest, EKeyOpensEvenAnErrorDocument) {
    Frame start = ui_.make_frame(1.0);
    App app = create_app(start, dir_ / "missing");  // no extension: editor.ini is not consulted
    Frame first = ui_.make_frame(1.0);
    ui_.run(app, first);
    ASSERT_TRUE(std::holds_alternative<ErrorDoc>(*app.document));
    fs::remove(record_);
    Frame press = ui_.make_frame(2.0);
    press.input.key_presses = {{Key::E}};
    ui_.run(app, press);
    EXPECT_FALSE(app.notice.has_value());
    const std::optional<Record> record = wait_for_record();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->argv, (std::vector<std::string>{"xdg-open", (dir_ / "missing").string()}));
}
