#pragma once

#include <filesystem>
#include <optional>

#include "toolkit/frame.h"

// Hands `file` to the program editor.ini names for its extension, or to the desktop shell.
// Asks for a failure notice when the program cannot be started; nothing on success.
void open_externally(const std::filesystem::path& file, Frame& frame);

// The same with editor.ini looked for in `config_folder` (none: no configuration), which is
// only read when the file has an extension.
void open_externally_in(const std::filesystem::path& file, Frame& frame, const std::optional<std::filesystem::path>& config_folder);

// The path as handed to the started program: a relative path gets "./" in front (unless it
// starts with "." or ".." already), so that no file name can pass for an option ("-rf") or a
// URL ("mailto:…"), which the desktop shell would otherwise take it for. Absolute paths, and
// a path with a drive part, are handed over unchanged.
std::filesystem::path external_argument(const std::filesystem::path& path);
