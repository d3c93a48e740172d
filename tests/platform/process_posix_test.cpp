/*
 * Checks where the standard streams of a detached program lead, and that a start is still reported
 * correctly when the caller's own streams are closed. A script placed first on PATH notes its
 * descriptors in a file; the tests start it by different routes and compare that record with the
 * expected one. All starts write the same file, so each record must be taken before the next
 * start.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/open_url.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A stand-in xdg-open that records where its standard streams lead, as "0|1|2". It reads
// its shell's descriptors through /proc/$$ because a command substitution has its own
// standard output.
class StreamRecorder {
public:
    StreamRecorder() {
        // The move from the .tmp name makes the record appear complete, since take_record reads it
        // as soon as the name exists.
        std::ofstream(program(), std::ios::binary)
            << "#!/bin/sh\n"
               "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2)\n"
               "printf '%s|%s|%s' \"$a\" \"$b\" \"$c\" > '"
            << record_.string() << ".tmp'\nmv '" << record_.string() << ".tmp' '" << record_.string() << "'\n";
        fs::permissions(program(), fs::perms::owner_all);
        if (const char* path = std::getenv("PATH")) saved_path_ = path;
        ::setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
    }
    ~StreamRecorder() {
        ::setenv("PATH", saved_path_.c_str(), 1);
    }

    fs::path program() const { return dir_ / "xdg-open"; }

    // Waits up to four seconds for the next record and consumes it.
    std::string take_record() const {
        for (int i = 0; i < 200 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record_, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        std::error_code ignored;
        // Without this the next call would return the old record at once instead of waiting. After
        // a timeout there is nothing to remove and the result is empty.
        fs::remove(record_, ignored);
        return content.str();
    }

private:
    // The declaration order matters: dir_ is built from folder_, and record_ from dir_.
    TempFolder folder_{"streams"};
    const fs::path dir_ = folder_.path();
    fs::path record_ = dir_ / "record";
    std::string saved_path_;
};

// Reads the same kind of /proc link as the script does, so both sides give the same text for the
// same stream; a link that cannot be read gives an empty string, just as readlink prints nothing.
std::string own_stream(int fd) {
    std::error_code error;
    const fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

TEST(DetachedProcess, OnlyTheBrowserLauncherHasItsStreamsOnTheNullDevice) {
    const StreamRecorder recorder;
    struct Case {
        const char* name;
        std::function<Status()> start;
        std::string streams;
    };
    const Case CASES[] = {
        {"a program the user configured shares the viewer's streams",
         [&] { return platform::start_detached_process(recorder.program(), "argument"); },
         own_stream(0) + "|" + own_stream(1) + "|" + own_stream(2)},
        {"the desktop shell shares them too", [] { return platform::open_with_desktop_shell("file.txt"); },
         own_stream(0) + "|" + own_stream(1) + "|" + own_stream(2)},
        {"the browser launcher writes into no terminal", [] { return platform::open_url("https://example.com"); },
         "/dev/null|/dev/null|/dev/null"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Status started = c.start();
        ASSERT_TRUE(started.ok()) << started.error();
        EXPECT_EQ(recorder.take_record(), c.streams);
    }
}

// With the viewer's own standard streams closed, the pipe that carries a start failure back
// takes descriptors 0 and 1; putting /dev/null there must not cut it.
TEST(DetachedProcess, ClosedStandardStreamsStillReportAFailedStart) {
    // Made before the fork, so the child inherits the changed PATH and uses the same record file.
    const StreamRecorder recorder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, as a failed expectation in it would not reach the
    // parent's results. Leaving by _exit skips destructors, so the recorder is torn down only in
    // the parent.
    if (child == 0) {
        ::close(0);
        ::close(1);
        ::close(2);
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        const std::string path = std::getenv("PATH");
        ::setenv("PATH", "/nonexistent-brisklet", 1);
        const bool missing_reported = !platform::open_url("https://example.com").ok();
        ::setenv("PATH", path.c_str(), 1);
        if (!missing_reported) ::_exit(1);
        if (!platform::open_url("https://example.com").ok()) ::_exit(2);
        if (recorder.take_record() != "/dev/null|/dev/null|/dev/null") ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the missing launcher read as started, 2: the launcher did not start, "
                                         "3: its streams are not /dev/null";
}

}  // namespace
