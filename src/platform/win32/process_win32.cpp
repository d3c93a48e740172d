// Windows implementation of process.h: CreateProcessW with one argument quoted so that
// CommandLineToArgvW and the C runtime hand it back unchanged.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/process.h"
#include "platform/win32/command_line.h"

namespace platform {

// Backslashes are literal except before a quote, so the ones in front of a quote (or of the
// closing quote added here) are doubled, and the quote gets one more.
void append_quoted_argument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

namespace {

Status start_process(const std::wstring& program, const std::filesystem::path& argument) {
    // The program name, the first token, is read up to its closing quote with no escapes;
    // a file name cannot hold a quote anyway.
    if (program.empty() || program.find(L'"') != std::wstring::npos)
        return Status::failure(os_error_text(ERROR_INVALID_NAME));
    std::wstring line = L"\"" + program + L"\" ";
    append_quoted_argument(line, argument.native());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No inherited handles, no environment block or directory of its own: the program gets
    // ours. The handles are closed at once; nothing of the process is kept.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                        &startup, &info))
        return Status::failure(os_error_text(static_cast<int>(GetLastError())));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return success();
}

}  // namespace

// The shell from the Windows folder itself, so that an explorer.exe lying in the current
// directory (searched before the system folders) is never the one started.
std::filesystem::path desktop_shell_program() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"explorer.exe";
    std::wstring program(folder, length);
    if (program.back() != L'\\') program += L'\\';
    return program + L"explorer.exe";
}

Status start_detached_process(const std::filesystem::path& program, const std::filesystem::path& argument) {
    return start_process(program.native(), argument);
}

Status open_with_desktop_shell(const std::filesystem::path& path) {
    return start_process(desktop_shell_program().native(), path);
}

}  // namespace platform
