#pragma once
// What the program reads from a path's last component: whether there is a file name at all,
// its stem as text, and the folder it sits in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The path without separators at its end. The system reads "notes.txt/" as notes.txt (and
// then refuses it as not a directory), so its name is notes.txt, not nothing.
inline std::filesystem::path without_trailing_separators(const std::filesystem::path& path) {
    std::filesystem::path trimmed = path;
    while (trimmed.has_relative_path() && trimmed.filename().empty()) trimmed = trimmed.parent_path();
    return trimmed;
}

// The path's last component, trailing separators aside: "notes.txt" for "a/notes.txt/".
// Empty when there is no real file name: a root, ".", "..", an empty path.
inline std::filesystem::path file_name_of(const std::filesystem::path& path) {
    std::filesystem::path name = without_trailing_separators(path).filename();
    if (name == "." || name == "..") return {};
    return name;
}

// True when the path ends in a real file name (see file_name_of).
inline bool has_file_name(const std::filesystem::path& path) { return !file_name_of(path).empty(); }

// The stem of the path's file name as UTF-8 (the stem of ".png" is ".png": a leading dot does
// not start an extension); `fallback` without a file name or when the stem is not valid Unicode.
inline std::string file_stem_or(const std::filesystem::path& path, std::string_view fallback) {
    if (!has_file_name(path)) return std::string(fallback);
    std::optional<std::string> stem = native_to_utf8(file_name_of(path).stem().native());
    return stem ? std::move(*stem) : std::string(fallback);
}

// The folder holding `path`: its parent, or "." for a bare file name.
inline std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = without_trailing_separators(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace platform
