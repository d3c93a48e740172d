#include "app/editor_ini.h"

#include "core/utf8.h"
#include "platform/platform.h"

namespace {

// The Unicode White_Space property (U+180E left it in Unicode 6.3).
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        if (!is_white_space(utf8::decode_next(text, pos))) {
            if (begin == text.size()) begin = start;
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::string normalize_key(std::string_view key) {
    key = trim(key);
    while (!key.empty() && key.front() == '.') key.remove_prefix(1);
    std::string out(key);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::vector<ToolEntry> parse_tool_entries(std::string_view text) {
    std::vector<ToolEntry> entries;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        ToolEntry entry{normalize_key(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))};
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

const ToolEntry* find_tool_entry(const std::vector<ToolEntry>& entries, std::string_view extension) {
    for (const ToolEntry& entry : entries)
        if (entry.extension == extension) return &entry;
    return nullptr;
}
