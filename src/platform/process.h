#pragma once
// Starting other programs. The started process is fully detached: the viewer never waits
// for it, keeps no handle to it and leaves nothing behind when it exits.

#include <filesystem>

#include "core/result.h"

namespace platform {

// Starts `program` with `argument` as its one and only argument, never through a shell.
// A program without a directory part is looked up by the platform's usual program search
// (PATH on POSIX). The child inherits the current directory, the environment and the
// standard streams. Succeeds once the program is running; a program that cannot be started
// (missing, not executable, access denied) fails with the OS error text.
Status start_detached_process(const std::filesystem::path& program, const std::filesystem::path& argument);

// Hands `path` to the desktop shell, which opens it with the application associated with
// its type ("xdg-open" on Linux, "explorer.exe" on Windows), started as above.
Status open_with_desktop_shell(const std::filesystem::path& path);

// The program open_with_desktop_shell starts: "xdg-open", looked up on PATH, on POSIX systems;
// explorer.exe from the Windows folder itself on Windows.
std::filesystem::path desktop_shell_program();

}  // namespace platform
