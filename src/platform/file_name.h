#pragma once
// What the program reads from a path's last component: whether there is a file name at all,
// its stem as text, and the folder it sits in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// True when the path ends in a real file name: not empty ("a/"), "." or "..".
inline bool has_file_name(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    return !name.empty() && name != "." && name != "..";
}

// The stem of the path's file name as UTF-8 (the stem of ".png" is ".png": a leading dot does
// not start an extension); `fallback` without a file name or when the stem is not valid Unicode.
inline std::string file_stem_or(const std::filesystem::path& path, std::string_view fallback) {
    if (!has_file_name(path)) return std::string(fallback);
    std::optional<std::string> stem = native_to_utf8(path.filename().stem().native());
    return stem ? std::move(*stem) : std::string(fallback);
}

// The folder holding `path`: its parent, or "." for a bare file name.
inline std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace platform
