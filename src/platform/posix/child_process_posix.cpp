// The child is started by fork and execve with one socket pair as its standard input and
// output: a socket, unlike a pipe, can be written with MSG_NOSIGNAL, so a child that died
// never raises SIGPIPE in the viewer. Between fork and exec only async-signal-safe calls are
// made (the viewer has threads of its GL driver).

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/platform.h"
#include "platform/posix/exec_signals.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace platform {

namespace {

// Runs in the child; returns only by _exit.
[[noreturn]] void exec_child(const char* program, char* const envp[], int socket, std::uint64_t address_space_limit) {
    reset_signals_for_exec();
    // Copies made by dup2 do not inherit close-on-exec, so 0 and 1 stay open across execve while
    // descriptors from 3 up are closed by it.
    if (::dup2(socket, 0) < 0 || ::dup2(socket, 1) < 0) ::_exit(127);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (address_space_limit > 0) {
        // Soft and hard limit are equal, so an unprivileged child cannot raise its own cap. If it
        // cannot be set, the child exits rather than run without one.
        const struct rlimit limit {static_cast<rlim_t>(address_space_limit), static_cast<rlim_t>(address_space_limit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    char* const argv[] = {const_cast<char*>(program), nullptr};
    ::execve(program, argv, envp);
    ::_exit(127);
}

// Waits for killed children on a thread of its own. The kernel tears a killed process down
// before it can be waited for, and for an engine holding a gigabyte that takes some 80 ms: the
// GUI thread that ended it must not wait so long. Never destroyed, so its thread may still
// be waiting while the program exits.
class Reaper {
public:
    // None when there was no memory for it.
    static Reaper* instance() noexcept {
        static Reaper* reaper = new (std::nothrow) Reaper;
        return reaper;
    }

    // False when it cannot take the child (no thread or no memory to be had): the caller waits.
    bool reap(pid_t pid) noexcept {
        try {
            const std::lock_guard lock(mutex_);
            if (!started_) {
                std::thread(&Reaper::run, this).detach();
                started_ = true;
            }
            waiting_.push_back(pid);
        } catch (...) {
            return false;
        }
        changed_.notify_all();
        return true;
    }

    void wait_until_none() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.empty() && reaping_ == 0; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !waiting_.empty(); });
            const pid_t pid = waiting_.front();
            waiting_.pop_front();
            ++reaping_;
            lock.unlock();
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            lock.lock();
            --reaping_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<pid_t> waiting_;
    int reaping_ = 0;
    bool started_ = false;
};

}  // namespace

// Success means only that fork worked: when execve fails the child exits with 127, and the caller
// finds out by reading end of output.
Result<ChildProcess> start_child_process(const std::filesystem::path& program, const std::string& environment_entry,
                                         std::uint64_t address_space_limit) {
    // Built before fork because allocating in the child could wait for ever on a heap lock that
    // another thread held. The pointers are borrowed from environ and environment_entry.
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(const_cast<char*>(environment_entry.c_str()));
    envp.push_back(nullptr);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return Result<ChildProcess>::failure(os_error_text(errno));
    UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);

    const pid_t pid = ::fork();
    if (pid < 0) return Result<ChildProcess>::failure(os_error_text(errno));
    // In the viewer `theirs` closes on return, leaving the child's end to the child alone;
    // otherwise recv would never report its end.
    if (pid == 0) exec_child(program.c_str(), envp.data(), theirs.get(), address_space_limit);

    ChildProcess child;
    child.process_ = pid;
    // One socket serves both directions, so both fields hold the same descriptor and release()
    // closes it only through input_.
    child.input_ = child.output_ = ours.get();
    static_cast<void>(ours.release());
    return child;
}

void ChildProcess::release() {
    end();
    if (input_ >= 0) ::close(static_cast<int>(input_));
    input_ = output_ = -1;
    if (process_ > 0) {
        const auto pid = static_cast<pid_t>(process_);
        pid_t waited = -1;
        do {
            waited = ::waitpid(pid, nullptr, WNOHANG);
        } while (waited < 0 && errno == EINTR);
        // Still being torn down.
        Reaper* reaper = waited == 0 ? Reaper::instance() : nullptr;
        if (waited == 0 && (reaper == nullptr || !reaper->reap(pid))) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    process_ = -1;
}

// Neither reaps nor closes: until release() the pid and descriptor stay reserved, so repeated
// calls cannot hit a reused number, nor can a reader in another thread.
void ChildProcess::end() {
    if (process_ > 0) ::kill(static_cast<pid_t>(process_), SIGKILL);
    // Wakes a reader at once, whatever the child's state.
    if (input_ >= 0) ::shutdown(static_cast<int>(input_), SHUT_RDWR);
}

Status ChildProcess::write_all(const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t sent = ::send(static_cast<int>(input_), next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return Status::failure(os_error_text(sent < 0 ? errno : EPIPE));
        // A send may take only part: of 10 bytes with 4 sent, the next round sends the remaining
        // 6.
        next += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return success();
}

Result<std::size_t> ChildProcess::read_some(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::recv(static_cast<int>(output_), buffer, size, 0);
        // After end() has shut the socket down this returns 0. A `size` of 0 also gives 0, which a
        // caller cannot tell from end of output.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return Result<std::size_t>::failure(os_error_text(errno));
    }
}

void wait_for_ended_children() {
    if (Reaper* reaper = Reaper::instance()) reaper->wait_until_none();
}

Result<std::size_t> read_standard_input(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(0, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return Result<std::size_t>::failure(os_error_text(errno));
    }
}

Status write_standard_output(const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // Unlike send in write_all, this has no MSG_NOSIGNAL: with SIGPIPE at its default, writing
        // after the viewer has gone ends the process here.
        const ssize_t written = ::write(1, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Status::failure(os_error_text(written < 0 ? errno : EPIPE));
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return success();
}

bool standard_input_waiting() {
    pollfd input{0, POLLIN, 0};
    // A timeout of 0 makes poll return at once. Hang-up is reported without being asked for, so
    // ended input counts as waiting; a failed poll (-1) counts as nothing waiting.
    return ::poll(&input, 1, 0) > 0;
}

}  // namespace platform
