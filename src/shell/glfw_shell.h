#pragma once

#include <filesystem>
#include <optional>

#include "core/result.h"

// Opens the main window and runs the event loop until it closes. Fails, with the reason,
// when the window or its OpenGL context cannot be created.
Status run_main_window(std::optional<std::filesystem::path> initial_path);
