/*
 * Turns the text of editor.ini into a list of extension and program pairs and looks extensions up
 * in it. Keys are normalised once, during parsing, so the lookup is a plain comparison and its
 * caller must pass the extension in the same form. No state is kept between calls.
 */
#include "app/editor_ini.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string normalize_key(std::string_view key) {
    key = utf8::trim_white_space(key);
    while (!key.empty() && key.front() == '.') key.remove_prefix(1);
    // " .PNG " becomes "png".
    return ascii_lower(key);
}

}  // namespace

std::vector<ToolEntry> parse_tool_entries(std::string_view text) {
    // Notepad saves UTF-8 with a byte-order mark; left in place it would spoil the first line.
    if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    std::vector<ToolEntry> entries;
    std::size_t start = 0;
    // For "a\nb" start runs 0, 2, 4 and the loop ends. A final newline gives one more, empty line,
    // which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = utf8::trim_white_space(text.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view program = utf8::trim_white_space(line.substr(colon + 1));
        ToolEntry entry{normalize_key(line.substr(0, colon)), std::string(program)};
        // Tested after normalising, so a key made only of full stops is dropped too.
        if (entry.extension.empty() || entry.program.empty()) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ToolEntry> read_tool_entries_in(const std::filesystem::path& folder) {
    const Result<std::string> text = platform::read_whole_file(folder / EDITOR_INI_NAME);
    if (!text || !utf8::is_valid(text.value())) return {};
    return parse_tool_entries(text.value());
}

std::optional<std::filesystem::path> editor_ini_folder() {
    const std::optional<std::filesystem::path> executable = platform::executable_path();
    if (!executable || !executable->has_parent_path()) return std::nullopt;
    return executable->parent_path();
}

// The first match wins when an extension repeats. The result points into `entries` and lasts only
// as long as that vector is unchanged.
const ToolEntry* find_tool_entry(const std::vector<ToolEntry>& entries, std::string_view extension) {
    for (const ToolEntry& entry : entries)
        if (entry.extension == extension) return &entry;
    return nullptr;
}
