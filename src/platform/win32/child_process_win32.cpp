// The child is started by CreateProcessW with two anonymous pipes as its standard input and
// output, suspended until it sits in a job object that caps its memory and ends it with the
// job's last handle (so it never outlives the viewer).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/child_process.h"
#include "platform/platform.h"

namespace platform {

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t value_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

void close_if_open(std::intptr_t& value) {
    if (value != -1) CloseHandle(handle_of(value));
    value = -1;
}

// The viewer's environment block with `entry` added, as CreateProcessW takes it.
std::wstring environment_with(const std::wstring& entry) {
    std::wstring block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* next = strings; *next != L'\0'; next += wcslen(next) + 1) {
            block += next;
            block += L'\0';
        }
        FreeEnvironmentStringsW(strings);
    }
    block += entry;
    block += L'\0';
    block += L'\0';
    return block;
}

// A job that ends its processes when its last handle closes, with a memory cap when asked.
// Some Windows look-alikes offer no jobs; the child then runs without one.
HANDLE limiting_job(std::uint64_t address_space_limit) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (address_space_limit > 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(address_space_limit);
    }
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

// All of `size` bytes to a pipe.
Status write_handle(HANDLE handle, const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(handle, next, chunk, &written, nullptr)) return Status::failure(last_error_text());
        next += written;
        size -= written;
    }
    return success();
}

// Some bytes from a pipe; 0 once its writer has closed it.
Result<std::size_t> read_handle(HANDLE handle, void* buffer, std::size_t size) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle, buffer, chunk, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
        return Result<std::size_t>::failure(last_error_text());
    }
    return static_cast<std::size_t>(got);
}

}  // namespace

Result<ChildProcess> start_child_process(const std::filesystem::path& program, const std::string& environment_entry,
                                         std::uint64_t address_space_limit) {
    using Started = Result<ChildProcess>;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_input = nullptr, our_input = nullptr, our_output = nullptr, child_output = nullptr;
    if (!CreatePipe(&child_input, &our_input, &inheritable, 0)) return Started::failure(last_error_text());
    if (!CreatePipe(&our_output, &child_output, &inheritable, 0)) {
        const std::string error = last_error_text();
        CloseHandle(child_input);
        CloseHandle(our_input);
        return Started::failure(error);
    }
    ChildProcess child;
    child.input_ = value_of(our_input);
    child.output_ = value_of(our_output);
    // Only the child's ends are inherited.
    SetHandleInformation(our_input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(our_output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = L"\"" + program.native() + L"\"";
    std::wstring environment = environment_with(path_from_utf8(environment_entry).native());
    PROCESS_INFORMATION info{};
    const BOOL created = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                        nullptr, &startup, &info);
    const std::string error = created ? std::string() : last_error_text();
    CloseHandle(child_input);
    CloseHandle(child_output);
    if (!created) return Started::failure(error);

    child.process_ = value_of(info.hProcess);
    if (HANDLE job = limiting_job(address_space_limit)) {
        child.job_ = value_of(job);
        AssignProcessToJobObject(job, info.hProcess);
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    return child;
}

void ChildProcess::release() {
    // Terminated, not waited for: the system tears it down on its own.
    end();
    close_if_open(input_);
    close_if_open(output_);
    close_if_open(process_);
    close_if_open(job_);
}

void ChildProcess::end() {
    // Once the process is gone its pipe ends close, and a blocked ReadFile returns.
    if (process_ != -1) TerminateProcess(handle_of(process_), 1);
}

void wait_for_ended_children() {}

Status ChildProcess::write_all(const void* bytes, std::size_t size) { return write_handle(handle_of(input_), bytes, size); }

Result<std::size_t> ChildProcess::read_some(void* buffer, std::size_t size) { return read_handle(handle_of(output_), buffer, size); }

Result<std::size_t> read_standard_input(void* buffer, std::size_t size) {
    return read_handle(GetStdHandle(STD_INPUT_HANDLE), buffer, size);
}

Status write_standard_output(const void* bytes, std::size_t size) {
    return write_handle(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size);
}

bool standard_input_waiting() {
    DWORD available = 0;
    // A pipe that has ended fails the peek: reading it then returns at once too.
    if (!PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr)) return true;
    return available > 0;
}

}  // namespace platform
