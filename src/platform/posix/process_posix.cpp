// Detached process start by double fork: the intermediate child starts the program and
// exits at once, so the program is re-parented to init (or the nearest subreaper) and never
// becomes our zombie. A close-on-exec pipe carries an exec failure back: end of file without
// data means the exec succeeded.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/exec_signals.h"
#include "platform/posix/process_posix.h"
#include "platform/posix/unique_fd.h"
#include "platform/process.h"

extern char** environ;

namespace platform {

namespace {

// The files execvp would try, in its order. Worked out before fork so that the child only
// makes async-signal-safe calls (the viewer has threads of its GL driver).
std::vector<std::string> exec_candidates(const std::string& program) {
    if (program.find('/') != std::string::npos) return {program};
    std::string search;
    if (const char* path = std::getenv("PATH")) {
        search = path;
    } else {
        search.resize(::confstr(_CS_PATH, nullptr, 0));
        if (!search.empty()) {
            ::confstr(_CS_PATH, search.data(), search.size());
            search.pop_back();  // the terminating NUL confstr counts
        }
    }
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = search.find(':', start);
        const std::string folder = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element means the current directory.
        candidates.push_back(folder.empty() ? program : folder + "/" + program);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return candidates;
}

void write_error(int fd, int code) {
    const char* bytes = reinterpret_cast<const char*>(&code);
    std::size_t written = 0;
    while (written < sizeof code) {
        const ssize_t n = ::write(fd, bytes + written, sizeof code - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

// Reports `code` through the error pipe and ends the grandchild.
[[noreturn]] void fail_child(int error_fd, int code) {
    write_error(error_fd, code);
    ::_exit(127);
}

// Puts /dev/null under stdin, stdout and stderr; returns where the error pipe now is.
// Async-signal-safe. Each fresh descriptor lies above the streams already placed (those
// are open), so closing it after the move never undoes one.
int redirect_to_null_device(int error_fd) {
    // With the viewer's own streams closed, the pipe may sit on 0-2: lift it clear first.
    if (error_fd < 3) {
        const int lifted = ::fcntl(error_fd, F_DUPFD_CLOEXEC, 3);
        if (lifted < 0) fail_child(error_fd, errno);
        error_fd = lifted;
    }
    const int FLAGS[] = {O_RDONLY, O_WRONLY, O_WRONLY};
    for (int target = 0; target < 3; ++target) {
        const int fd = ::open("/dev/null", FLAGS[target]);
        if (fd < 0) fail_child(error_fd, errno);
        if (fd == target) continue;
        if (::dup2(fd, target) < 0) fail_child(error_fd, errno);
        ::close(fd);
    }
    return error_fd;
}

// Runs in the grandchild; returns only by _exit. Everything here is async-signal-safe.
[[noreturn]] void exec_program(const std::vector<std::string>& candidates, char* const argv[], StandardStreams streams,
                               int error_fd) {
    reset_signals_for_exec();
    // Descriptors the viewer opened without close-on-exec stay with the viewer. Failure on an
    // old kernel only means they leak into the program, as with a plain exec.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (streams == StandardStreams::NullDevice) error_fd = redirect_to_null_device(error_fd);

    // execvp's rules: keep searching past missing files, remember a denied one, stop at any
    // other error.
    int error = ENOENT;
    bool denied = false;
    for (const std::string& candidate : candidates) {
        ::execve(candidate.c_str(), argv, environ);
        error = errno;
        if (error == EACCES) {
            denied = true;
            continue;
        }
        if (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT) continue;
        denied = false;
        break;
    }
    fail_child(error_fd, denied ? EACCES : error);
}

Status failure(int code) { return Status::failure(os_error_text(code)); }

}  // namespace

Status start_detached_process(const std::filesystem::path& program, const std::filesystem::path& argument,
                              StandardStreams streams) {
    const std::string& program_text = program.native();
    if (program_text.empty()) return failure(ENOENT);
    const std::vector<std::string> candidates = exec_candidates(program_text);
    char* const argv[] = {const_cast<char*>(program_text.c_str()), const_cast<char*>(argument.c_str()), nullptr};

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return failure(errno);
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);

    const pid_t middle = ::fork();
    if (middle < 0) return failure(errno);
    if (middle == 0) {
        ::close(read_end.get());
        // A session of its own: the program outlives the viewer's terminal and its Ctrl+C.
        ::setsid();
        const pid_t child = ::fork();
        if (child < 0) {
            write_error(write_end.get(), errno);
            ::_exit(1);
        }
        if (child == 0) exec_program(candidates, argv, streams, write_end.get());
        ::_exit(0);
    }

    write_end.reset();
    int status = 0;
    // ECHILD: SIGCHLD is ignored and the kernel has reaped it already.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }

    int code = 0;
    std::size_t got = 0;
    while (got < sizeof code) {
        const ssize_t n = ::read(read_end.get(), reinterpret_cast<char*>(&code) + got, sizeof code - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == sizeof code) return failure(code);
    return success();
}

Status start_detached_process(const std::filesystem::path& program, const std::filesystem::path& argument) {
    return start_detached_process(program, argument, StandardStreams::Inherit);
}

std::filesystem::path desktop_shell_program() { return "xdg-open"; }

Status open_with_desktop_shell(const std::filesystem::path& path) {
    return start_detached_process(desktop_shell_program(), path);
}

}  // namespace platform
