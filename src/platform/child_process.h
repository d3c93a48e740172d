#pragma once
// A helper process of our own, talked to through its standard input and output: the viewer
// runs work that must not be able to freeze, exhaust or crash it (the PDF engine) in one.
// Unlike the detached programs of process.h, the viewer keeps it, limits it and ends it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.h"

namespace platform {

class ChildProcess;

// Starts `program` with no arguments and the viewer's environment plus `environment_entry`
// ("NAME=value"). Its standard input and output are connected to the returned object, its
// standard error is the viewer's. `address_space_limit` (bytes, 0 for none) caps the memory
// it can map (RLIMIT_AS on POSIX, a job object's process memory limit on Windows): an
// allocation past it fails inside the child, never in the viewer.
Result<ChildProcess> start_child_process(const std::filesystem::path& program, const std::string& environment_entry,
                                         std::uint64_t address_space_limit);

// The running child; ended (killed if still running) with the object, which never waits for
// the system to finish tearing it down (a child holding a gigabyte takes it some 80 ms): on
// POSIX a thread of the platform layer reaps it. Move-only.
// One thread may read while another writes or calls end(): a reader blocked in read_some()
// returns end of output once the child is gone.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // All of `size` bytes to the child's input. Fails (with the OS error text) once the child
    // is gone; never raises a signal.
    Status write_all(const void* bytes, std::size_t size);

    // Some bytes of the child's output, blocking until there are any: 0 at its end (the child
    // ended or closed it).
    Result<std::size_t> read_some(void* buffer, std::size_t size);

    // Ends the child at once if it still runs. Safe while another thread reads.
    void end();

    bool started() const { return process_ != -1; }

private:
    friend Result<ChildProcess> start_child_process(const std::filesystem::path&, const std::string&, std::uint64_t);
    void release();

    std::intptr_t process_ = -1;  // a pid (POSIX) or a process HANDLE (Windows)
    std::intptr_t input_ = -1;    // our end of the child's standard input
    std::intptr_t output_ = -1;   // our end of the child's standard output
    std::intptr_t job_ = -1;      // Windows: the job object that limits it
};

// Waits until every child ended so far is wholly gone (reaped), for a caller that reads what
// the children used (the benchmark's engine memory) or must see them gone. Windows keeps no
// ended child to wait for: it returns at once there.
void wait_for_ended_children();

// The child's side: its standard input and output as raw bytes (no text translation).
// read_standard_input returns 0 at end of input.
Result<std::size_t> read_standard_input(void* buffer, std::size_t size);
Status write_standard_output(const void* bytes, std::size_t size);
// Whether standard input has bytes to read now (or has ended), without waiting: a child that
// works in its idle time looks first.
bool standard_input_waiting();

// Whether this build's memory checker reserves so much address space that a child started
// from it cannot run under an address-space limit (the limit is then left off).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool ADDRESS_SPACE_LIMITS_WORK = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool ADDRESS_SPACE_LIMITS_WORK = false;
#else
inline constexpr bool ADDRESS_SPACE_LIMITS_WORK = true;
#endif
#else
inline constexpr bool ADDRESS_SPACE_LIMITS_WORK = true;
#endif

}  // namespace platform
