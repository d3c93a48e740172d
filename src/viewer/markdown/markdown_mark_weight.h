#pragma once
// How the bounds of markdown_mark_bounds.h weigh marks: what md4c may make of a character or a
// line, and the over-estimate of its work on a stretch of source. Shared by the quick estimate and
// the exact count.

#include <cstddef>
#include <string_view>
#include <vector>

#include "viewer/markdown/markdown_mark_bounds.h"

namespace markdown_parse_detail {

// Lines end as md4c ends them: at "\n", "\r\n" or a lone "\r".
inline std::size_t line_end(std::string_view source, std::size_t at) {
    while (at < source.size() && source[at] != '\n' && source[at] != '\r') ++at;
    return at;
}
inline std::size_t next_line(std::string_view source, std::size_t end) {
    if (end < source.size() && source[end] == '\r') ++end;
    return end < source.size() && source[end] == '\n' ? end + 1 : end;
}

inline bool is_bracket(char c) { return c == '[' || c == ']'; }
inline bool is_delimiter(char c) { return c == '*' || c == '_' || c == '~'; }

// Whether the character at `at` may start a permissive autolink: the ':' of "http://",
// "https://" or "ftp://", the '.' of "www." (in any case: md4c is stricter).
bool may_open_autolink(std::string_view source, std::size_t at);

// At least the marks md4c may push for the character at `at` and leave unresolved for an
// autolink's look ahead to walk: three for an opening bracket, two for a delimiter, an "@" or an
// autolink's start, one for a closing bracket, "&" or ";".
std::size_t open_marks_at(std::string_view source, std::size_t at);

// The kind of mark the character at `at` may be (a PlainMarks value), or 0.
inline unsigned char mark_kind(std::string_view source, std::size_t at) {
    const char c = source[at];
    if (is_bracket(c)) return PLAIN_BRACKETS;
    if (is_delimiter(c)) return PLAIN_DELIMITERS;
    return (c == ':' || c == '.') && may_open_autolink(source, at) ? PLAIN_AUTOLINKS : 0;
}

constexpr std::size_t NO_CUT = static_cast<std::size_t>(-1);

// Where a stretch passes a bound: the offsets from which its brackets, delimiters and autolink
// starts are to be plain (NO_CUT where it passes none), the work it costs before them, and where
// it ends.
struct MarkWeight {
    std::size_t brackets = NO_CUT;
    std::size_t delimiters = NO_CUT;
    std::size_t autolinks = NO_CUT;
    double work = 0.0;
    std::size_t end = 0;

    bool passes() const { return brackets != NO_CUT || delimiters != NO_CUT || autolinks != NO_CUT; }
};

struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The weight of the marks from `begin` to `end` or the first blank line before it, whose first
// line is its paragraph's first, with `budget` work left, LABEL_WEIGHT or 1 as `label_weight`.
// An over-estimate of md4c's work on them, one block's or a whole run's of lines holding blocks
// (none of which crosses a blank line), whatever md4c makes of each mark; or, given the code
// spans and raw HTML `hidden` of one block as md4c read it in the copy with plain marks, of the
// marks outside them, when nothing made plain can have changed where they are (see
// hides_as_written). With `first_cut`, stops weighing at the first bound passed.
MarkWeight weigh_marks(std::string_view source, std::size_t begin, std::size_t end, double label_weight, double budget,
                       const std::vector<TextRange>* hidden = nullptr, bool first_cut = false);

// Three or more of one of "*", "_" or "-", and nothing else but spaces: a line that may be a rule.
bool may_be_rule(std::string_view line);

// Where the content of the line [at, end) starts for md4c's block starts: past indentation, quote
// markers, and list markers followed by a space or the line's end.
std::size_t content_start(std::string_view source, std::size_t at, std::size_t end);

// The lines that may be rows of a table, in source order: the line before each line that may be
// a delimiter row, and the lines after it up to a blank one.
std::vector<TextRange> table_rows(std::string_view source);

// Whether every "<" in [begin, end) opens the same raw HTML or autolink, or none, whether its
// marks are plain or not: none has a delimiter or an autolink's start between it and the ">"
// that may end it (outside quotes), and nothing opens as "<![" (whose brackets count).
bool hides_as_written(std::string_view source, std::size_t begin, std::size_t end);

// Whether [begin, end) is one whole link reference definition md4c surely accepts: "[label]:",
// a plain destination and an optional quoted title, on one line, with no backtick or "<".
// Stricter than md4c, never looser.
bool is_plain_definition(std::string_view source, std::size_t begin, std::size_t end);

}  // namespace markdown_parse_detail
