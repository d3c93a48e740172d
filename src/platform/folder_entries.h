#pragma once
// The names in a folder, as the system lists them, without a path object or a stat for each:
// a folder of tens of thousands of pictures is read at every Space.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/result.h"

namespace platform {

enum class EntryType {
    File,
    Other,    // a folder, a device, ...
    Unknown,  // a link, or a system that does not say in its listing: look at the file itself
};

// Valid only during the call it is passed to.
struct FolderEntry {
    std::basic_string_view<std::filesystem::path::value_type> name;  // native
    std::string_view text;  // the name as UTF-8, U+FFFD for what is not Unicode (as path_display_text)
    EntryType type = EntryType::Unknown;
};

// Calls `visit` with every entry of `folder` except "." and "..", in the system's order.
// The system's text when the folder cannot be read (also part way through).
Status visit_folder(const std::filesystem::path& folder, const std::function<void(const FolderEntry&)>& visit);

}  // namespace platform
