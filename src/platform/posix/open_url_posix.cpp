#include "platform/open_url.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace platform {

namespace {

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

Status open_url(std::string_view url) {
    if (!is_openable_url(url)) return Status::failure("URL を開けません: " + std::string(url));

    // Everything the child needs is prepared before fork: after it, the child of a
    // multi-threaded process may only call async-signal-safe functions.
    const std::string argument(url);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.c_str()), nullptr};
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, 2, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigfillset(&default_signals);
    posix_spawnattr_setsigmask(&attributes.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes.attributes, &default_signals);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return Status::failure(os_error_text(errno));
    UniqueFd read_end(ends[0]);
    UniqueFd write_end(ends[1]);

    // Double fork: the intermediate child starts xdg-open and exits at once, so the browser
    // launcher is adopted by init and never becomes our zombie. It reports posix_spawnp's
    // result through the pipe.
    const pid_t child = ::fork();
    if (child < 0) return Status::failure(os_error_text(errno));
    if (child == 0) {
        pid_t launched = 0;
        const int result = posix_spawnp(&launched, program, &files.actions, &attributes.attributes, argv, environ);
        [[maybe_unused]] const ssize_t written = ::write(write_end.get(), &result, sizeof result);
        _exit(0);
    }
    write_end.reset();
    int spawn_result = -1;
    ssize_t got = 0;
    do {
        got = ::read(read_end.get(), &spawn_result, sizeof spawn_result);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof spawn_result)) return Status::failure("xdg-open: " + os_error_text(ECHILD));
    if (spawn_result != 0) return Status::failure("xdg-open: " + os_error_text(spawn_result));
    return success();
}

}  // namespace platform
