#include "app/folder_steps.h"

#include <string>
#include <system_error>

#include "core/natural_order.h"
#include "detect/file_kind.h"
#include "platform/file_name.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// A file name as it is ordered: its text (U+FFFD for what is not Unicode), and the name itself
// to tell apart names whose texts are the same.
struct OrderedName {
    fs::path name;
    std::string text;

    explicit OrderedName(fs::path file_name) : name(std::move(file_name)), text(platform::path_display_text(name)) {}
};

int compare(const OrderedName& a, const OrderedName& b) {
    if (const int order = natural_compare(a.text, b.text); order != 0) return order;
    return a.name.native().compare(b.name.native());
}

// Whether `candidate` is a better answer than `best` for the step from `current`.
bool closer(const OrderedName& candidate, const std::optional<OrderedName>& best, const OrderedName& current,
            FolderStep step) {
    const int from_current = compare(candidate, current);
    if (step == FolderStep::Next) return from_current > 0 && (!best || compare(candidate, *best) < 0);
    return from_current < 0 && (!best || compare(candidate, *best) > 0);
}

// A file the step may land on: one the viewer shows by its name, and a regular file (a link
// to one counts). The name is looked at first: it costs no system call.
bool is_candidate(const fs::directory_entry& entry, const fs::path& name) {
    if (!kind_from_name(name)) return false;
    std::error_code ignored;  // an entry gone since the listing is no candidate
    return entry.is_regular_file(ignored);
}

}  // namespace

Result<std::optional<fs::path>> step_in_folder(const fs::path& current, FolderStep step) {
    using Found = std::optional<fs::path>;
    const fs::path name = platform::file_name_of(current);
    if (name.empty()) return Found();
    const fs::path folder = platform::without_trailing_separators(current).parent_path();
    const OrderedName from(name);

    // One pass, no sort: the answer is the nearest name on the step's side, so a folder of
    // tens of thousands of files costs one listing.
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    std::optional<OrderedName> best;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        fs::path entry_name = entries->path().filename();
        if (!is_candidate(*entries, entry_name)) continue;
        OrderedName candidate(std::move(entry_name));
        if (closer(candidate, best, from, step)) best = std::move(candidate);
    }
    if (error) return Result<Found>::failure(platform::error_code_text(error));
    if (!best) return Found();
    return Found(folder / best->name);
}
