#pragma once
// Runs a command line in the host's POSIX shell, for tests that make their fixtures with real
// tools (ImageMagick's convert). The Windows tests run under wine, whose programs can start the
// host's /bin/sh as a Unix program: wine gives no handle to wait on, so the shell leaves its
// exit status in a file that is waited for. Paths handed to the shell go in their host form.

#include <filesystem>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/command_line.h"
#include "process_id.h"
#else
#include <cstdlib>
#endif

namespace shell_command {

#ifdef _WIN32

// The path as the host sees it, through wine's own mapping of drives to folders.
inline std::string host_path(const std::filesystem::path& path) {
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    static const auto to_unix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    char* name = to_unix != nullptr ? to_unix(absolute.c_str()) : nullptr;
    if (name == nullptr) return path.string();
    std::string out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// /bin/sh under the drive letter wine gives the host's root.
inline std::wstring host_shell() {
    using ToDos = wchar_t*(__cdecl*)(const char*);
    static const auto to_dos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    wchar_t* name = to_dos != nullptr ? to_dos("/bin/sh") : nullptr;
    if (name == nullptr) return L"Z:\\bin\\sh";
    std::wstring out(name);
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// The exit status of `command`, or -1 when the shell could not be started or did not finish.
inline int run(const std::string& command) {
    static int counter = 0;
    const std::filesystem::path status = std::filesystem::temp_directory_path() /
        ("brisklet-shell-" + std::to_string(test_process_id()) + "-" + std::to_string(counter++));
    std::error_code ignored;
    std::filesystem::remove(status, ignored);
    const std::string status_file = "'" + host_path(status) + "'";
    const std::string script =
        "(" + command + "); echo $? > " + status_file + ".part && mv " + status_file + ".part " + status_file;
    std::wstring line = L"sh -c ";
    platform::append_quoted_argument(line, platform::path_from_utf8(script).native());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(host_shell().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return -1;
    if (info.hThread != nullptr) CloseHandle(info.hThread);
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    for (int i = 0; i < 12000 && !std::filesystem::exists(status); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int code = -1;
    std::ifstream(status) >> code;
    std::filesystem::remove(status, ignored);
    return code;
}

#else

inline std::string host_path(const std::filesystem::path& path) { return path.string(); }

inline int run(const std::string& command) { return std::system(command.c_str()); }

#endif

// A path as one single-quoted shell word.
inline std::string quoted(const std::filesystem::path& path) { return "'" + host_path(path) + "'"; }

}  // namespace shell_command
