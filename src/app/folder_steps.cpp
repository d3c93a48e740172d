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

// Whether `candidate` is a better answer than `best` for the step from `current`.
bool closer(const NameView& candidate, const Nearest& best, const NameView& current, FolderStep step) {
    const int from_current = compare(candidate, current);
    if (step == FolderStep::Next) return from_current > 0 && (!best.found || compare(candidate, best.view()) < 0);
    return from_current < 0 && (!best.found || compare(candidate, best.view()) > 0);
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

Result<std::optional<fs::path>> step_in_folder(const fs::path& current, FolderStep step) {
    using Found = std::optional<fs::path>;
    const fs::path name = platform::file_name_of(current);
    if (name.empty()) return Found();
    const fs::path folder = platform::without_trailing_separators(current).parent_path();
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    const std::string from_text = platform::path_display_text(name);
    const NameView from{from_text, name.native()};

    // One pass, no sort: the answer is the nearest name on the step's side, so a folder of
    // tens of thousands of files costs one listing and a comparison or two a file.
    Nearest best;
    const Status read = platform::visit_folder(listed, [&](const platform::FolderEntry& entry) {
        const NameView candidate{entry.text, entry.name};
        if (!closer(candidate, best, from, step) || !is_candidate(listed, entry)) return;
        best.text = entry.text;
        best.native = entry.name;
        best.found = true;
    });
    if (!read) return Result<Found>::failure(read.error());
    if (!best.found) return Found();
    return Found(folder / fs::path(best.native));
}
