#pragma once
// editor.ini: which program opens which file extension, one "extension: program" per line,
// in the executable's folder. Read anew at every use, so edits apply without a restart.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* EDITOR_INI_NAME = "editor.ini";

struct ToolEntry {
    std::string extension;  // without leading full stops, ASCII lower-cased; never empty
    std::string program;    // as written, trimmed; never empty
};

// Entries in file order. Lines are trimmed of Unicode White_Space, "#" and ";" start comment
// lines, and a line splits at its first colon (so "png: C:\Tools\x.exe" keeps the drive
// letter); lines without a colon or with an empty side are skipped. A leading UTF-8
// byte-order mark is skipped. `text` is valid UTF-8.
std::vector<ToolEntry> parse_tool_entries(std::string_view text);

// editor.ini in `folder`; empty when it is missing, unreadable or not UTF-8 as a whole.
std::vector<ToolEntry> read_tool_entries_in(const std::filesystem::path& folder);

// The folder holding the running executable, where editor.ini lives (not the current
// directory); none when it cannot be determined.
std::optional<std::filesystem::path> editor_ini_folder();

// The first entry for `extension` (already lower-cased), or null.
const ToolEntry* find_tool_entry(const std::vector<ToolEntry>& entries, std::string_view extension);
