#pragma once
// Space and Backspace: the next or previous file of the open file's folder.

#include <filesystem>
#include <optional>

#include "core/result.h"

enum class FolderStep { Next, Previous };

// The file one step from `current` among the regular files of its folder that the viewer
// shows by their names (kind_from_name: never by content), in natural order, the folder read
// afresh. `current` need not be there itself (a file removed since, a name of another kind):
// the step goes to the first file after it, or the last before it. None past either end; the
// system's text when the folder cannot be read.
Result<std::optional<std::filesystem::path>> step_in_folder(const std::filesystem::path& current, FolderStep step);
