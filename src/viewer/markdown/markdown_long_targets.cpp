/*
 * Finds long link targets by text search alone, swaps them for names in a copy, and later maps a
 * piece of that copy back to its entry. The search knows no Markdown, so it may also pick up a
 * "]:" that defines nothing; the parser notices when such a name turns up elsewhere. The list must
 * stay in source order and free of overlaps, since the lookup is a binary search.
 */
#include "viewer/markdown/markdown_long_targets.h"

#include <algorithm>

namespace markdown_parse_detail {

namespace {

// Also keeps every target longer than its name, which with_stand_ins relies on.
constexpr std::size_t LONG_TARGET = 1024;

// The unsigned cast lets UTF-8 bytes from 0x80 up pass; as signed chars they would be negative and
// fail the first test.
bool plain_target_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '\\' && c != '&' && c != '(' && c != ')' && c != '<' && c != '>';
}

}  // namespace

std::vector<StandIn> find_long_targets(std::string_view source) {
    std::vector<StandIn> found;
    for (std::size_t colon = source.find("]:"); colon != std::string_view::npos; colon = source.find("]:", colon + 1)) {
        std::size_t begin = colon + 2;
        while (begin < source.size() && (source[begin] == ' ' || source[begin] == '\t')) ++begin;
        // One line break at most is skipped, as a definition may put its target on the next line.
        if (begin < source.size() && source[begin] == '\r') ++begin;
        if (begin < source.size() && source[begin] == '\n') ++begin;
        while (begin < source.size() && (source[begin] == ' ' || source[begin] == '\t' || source[begin] == '>')) ++begin;
        std::size_t end = begin;
        while (end < source.size() && plain_target_byte(source[end])) ++end;
        // A run stopped by a refused byte, such as '(' or '&', is only part of a target and is
        // left alone.
        const bool whole = end == source.size() || source[end] == ' ' || source[end] == '\t' || source[end] == '\r' || source[end] == '\n';
        if (end - begin >= LONG_TARGET && whole) found.push_back(StandIn{begin, end, 0, source.substr(begin, end - begin)});
        // A "]:" inside this run would find the rest of it, no longer and ending the same way:
        // the search goes on after it, so a source of "]:]:]:..." is read once.
        if (end > colon + 2) colon = end - 1;
    }
    return found;
}

std::string with_stand_ins(std::string_view source, std::vector<StandIn>& stand_ins) {
    std::string copy(source);
    for (std::size_t i = 0; i < stand_ins.size(); ++i) {
        const std::string name = "brisklet-target-" + std::to_string(i);
        StandIn& stand_in = stand_ins[i];
        stand_in.name_length = name.size();
        // Overwrites as many bytes as the name has and blanks the rest, so the copy keeps its
        // length.
        copy.replace(stand_in.begin, name.size(), name);
        std::fill(copy.begin() + static_cast<std::ptrdiff_t>(stand_in.begin + name.size()), copy.begin() + static_cast<std::ptrdiff_t>(stand_in.end), ' ');
    }
    return copy;
}

const StandIn* stand_in_overlapping(const std::vector<StandIn>& stand_ins, std::string_view source, std::string_view text) {
    if (text.data() < source.data() || text.data() > source.data() + source.size()) return nullptr;
    const auto offset = static_cast<std::size_t>(text.data() - source.data());
    const auto after = std::partition_point(stand_ins.begin(), stand_ins.end(), [&](const StandIn& s) { return s.end <= offset; });
    return after != stand_ins.end() && after->begin < offset + std::max<std::size_t>(text.size(), 1) ? &*after : nullptr;
}

}  // namespace markdown_parse_detail
