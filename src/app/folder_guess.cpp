/*
 * Lists the folder once in the background; neighbour() polls for the result and keeps it.
 */
#include "app/folder_guess.h"

// current_ must stay declared before listing_, whose task copies it here.
FolderGuess::FolderGuess(std::filesystem::path current)
    : current_(std::move(current)), listing_([current = current_](WorkSignal&) -> std::optional<FolderNeighbours> {
          Result<FolderNeighbours> neighbours = neighbours_in_folder(current);
          if (!neighbours) return std::nullopt;
          return std::move(neighbours).value();
      }) {}

std::optional<std::filesystem::path> FolderGuess::neighbour(FolderStep step) {
    // An empty take() and a failed listing both end as none.
    if (!listed_ && listing_.finished()) listed_ = listing_.take().value_or(std::nullopt);
    if (!listed_) return std::nullopt;
    return listed_->at(step);
}
