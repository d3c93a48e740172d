#include "app/folder_steps.h"

#include <string>
#include <string_view>
#include <system_error>

#include "core/natural_order.h"
#include "detect/file_kind.h"
#include "platform/file_name.h"
#include "platform/folder_entries.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

using NativeView = std::basic_string_view<fs::path::value_type>;

// A file name as it is ordered: its text (U+FFFD for what is not Unicode), then the native
// name itself, to tell apart names whose texts are the same.
struct NameView {
    std::string_view text;
    NativeView native;
};

int compare(const NameView& a, const NameView& b) {
    if (const int order = natural_compare(a.text, b.text); order != 0) return order;
    return a.native.compare(b.native);
}

// The nearest name so far on the step's side, kept as copies: the listing's views end with
// each entry.
struct Nearest {
    std::string text;
    fs::path::string_type native;
    bool found = false;

    NameView view() const { return NameView{text, native}; }
};

// Whether `candidate`, on the `side` of the current name (negative: before it), is nearer to it
// than `best`.
bool nearer(const NameView& candidate, int side, const Nearest& best) {
    if (!best.found) return true;
    const int order = compare(candidate, best.view());
    return side > 0 ? order < 0 : order > 0;
}

void keep(Nearest& best, const platform::FolderEntry& entry) {
    best.text = entry.text;
    best.native = entry.name;
    best.found = true;
}

// A file the step may land on: one the viewer shows by its name, and a regular file (a link
// to one counts). The name is looked at first: it costs no system call.
bool is_candidate(const fs::path& folder, const platform::FolderEntry& entry) {
    if (entry.type == platform::EntryType::Other || !kind_from_file_name(entry.text)) return false;
    if (entry.type == platform::EntryType::File) return true;
    std::error_code ignored;  // an entry gone since the listing is no candidate
    return fs::is_regular_file(folder / fs::path(entry.name), ignored);
}

}  // namespace

Result<FolderNeighbours> neighbours_in_folder(const fs::path& current) {
    const fs::path name = platform::file_name_of(current);
    if (name.empty()) return FolderNeighbours{};
    const fs::path folder = platform::without_trailing_separators(current).parent_path();
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    const std::string from_text = platform::path_display_text(name);
    const NameView from{from_text, name.native()};

    // One pass, no sort: the answers are the nearest names on either side, so a folder of tens
    // of thousands of files costs one listing and a comparison or two a file.
    Nearest before, after;
    const Status read = platform::visit_folder(listed, [&](const platform::FolderEntry& entry) {
        const NameView candidate{entry.text, entry.name};
        const int side = compare(candidate, from);
        if (side == 0) return;
        Nearest& best = side > 0 ? after : before;
        if (nearer(candidate, side, best) && is_candidate(listed, entry)) keep(best, entry);
    });
    if (!read) return Result<FolderNeighbours>::failure(read.error());
    FolderNeighbours neighbours;
    if (before.found) neighbours.previous = folder / fs::path(before.native);
    if (after.found) neighbours.next = folder / fs::path(after.native);
    return neighbours;
}

Result<std::optional<fs::path>> step_in_folder(const fs::path& current, FolderStep step) {
    using Found = std::optional<fs::path>;
    Result<FolderNeighbours> neighbours = neighbours_in_folder(current);
    if (!neighbours) return Result<Found>::failure(neighbours.error());
    return neighbours.value().at(step);
}
