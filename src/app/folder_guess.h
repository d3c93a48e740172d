#pragma once
// The shown file's neighbours in its folder, listed on a thread of its own once the file is
// on screen. Space then starts reading the file the guess names at once, while the folder is
// listed afresh on the GUI thread; the fresh listing decides, and a guess it does not bear
// out is dropped. So a press costs the load or the listing, whichever is longer, not both.

#include <filesystem>
#include <optional>

#include "app/folder_steps.h"
#include "viewer/background_task.h"

class FolderGuess {
public:
    explicit FolderGuess(std::filesystem::path current);

    const std::filesystem::path& current() const { return current_; }
    // The neighbour on `step`'s side, once the listing has ended; none before, at an end, or
    // when the folder could not be read.
    std::optional<std::filesystem::path> neighbour(FolderStep step);

private:
    std::filesystem::path current_;
    BackgroundTask<std::optional<FolderNeighbours>> listing_;
    std::optional<FolderNeighbours> listed_;
};
