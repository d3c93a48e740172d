#pragma once
// Space and Backspace: the next or previous file of the open file's folder.

#include <filesystem>
#include <optional>

#include "core/result.h"

enum class FolderStep { Next, Previous };

// The files on either side of `current` among the regular files of its folder that the viewer
// shows by their names (kind_from_name: never by content), in natural order, the folder read
// afresh. `current` need not be there itself (a file removed since, a name of another kind):
// its neighbours are then the last file before it and the first after it. None past either
// end; the system's text when the folder cannot be read.
struct FolderNeighbours {
    std::optional<std::filesystem::path> previous;
    std::optional<std::filesystem::path> next;

    const std::optional<std::filesystem::path>& at(FolderStep step) const { return step == FolderStep::Next ? next : previous; }
};
Result<FolderNeighbours> neighbours_in_folder(const std::filesystem::path& current);

// One side of it.
Result<std::optional<std::filesystem::path>> step_in_folder(const std::filesystem::path& current, FolderStep step);
