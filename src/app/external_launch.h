#pragma once

#include <filesystem>
#include <optional>

#include "app/app.h"

// Hands the open file to the program editor.ini names for its extension, or to the desktop
// shell. Posts a failure notice when the program cannot be started; nothing on success.
// Precondition: app.file_path is set.
void open_externally(App& app, const Frame& frame);

// The same with editor.ini looked for in `config_folder` (none: no configuration), which is
// only read when the file has an extension.
void open_externally_in(App& app, const Frame& frame, const std::optional<std::filesystem::path>& config_folder);

// The path as handed to the started program: a relative path gets "./" in front (unless it
// starts with "." or ".." already), so that no file name can pass for an option ("-rf") or a
// URL ("mailto:…"), which the desktop shell would otherwise take it for. Absolute paths, and
// a path with a drive part, are handed over unchanged.
std::filesystem::path external_argument(const std::filesystem::path& path);
