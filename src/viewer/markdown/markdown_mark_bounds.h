#pragma once
// md4c 0.4.8 (Debian 12's) spends more than linear time on a few inline shapes:
// - every bracket pair it weighs as a link or reference walks its paragraph's lines from the
//   first to find its own, so a paragraph of a million lines each holding "[a](" takes hours;
// - a pair weighed as a reference hashes all of its text when the document defines any
//   reference, so brackets nested a hundred thousand deep take minutes;
// - every "http://", "https://", "ftp://" or "www." that may start an autolink walks all the
//   marks after it in its paragraph, so a paragraph of a million web addresses takes hours;
// - each bracket costs it about 130 ns and 60 bytes, each emphasis delimiter about 60 ns, so one
//   paragraph of ten million of them takes seconds and half a gigabyte.
// So before md4c parses, the marks past a bound become plain text: past BLOCK_MARK_LIMIT
// brackets (or delimiters) in one block, or once the document's work on brackets and autolinks
// has passed a budget that grows with its size, the rest of a block's marks of that kind are shown
// as written. md4c sees those as PLAIN_MARK, a comma, at the same offset, and the parser takes
// shown text back from the source, so offsets and what shows stay as written. No real document
// comes near the bounds: for them nothing changes, and md4c parses the source itself.

#include <md4c.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace markdown_parse_detail {

// The kinds of mark a stretch makes plain.
enum PlainMarks : unsigned char {
    PLAIN_BRACKETS = 1,    // [ and ]
    PLAIN_DELIMITERS = 2,  // * _ ~
    PLAIN_AUTOLINKS = 4,   // the ':' of "http://", "https://" and "ftp://", the '.' of "www."
};

// A stretch of one block, in source offsets, whose marks of some kinds are text.
struct PlainStretch {
    std::size_t begin = 0;
    std::size_t end = 0;
    unsigned char marks = 0;
};

// What md4c sees instead of a mark that is text: punctuation like the brackets and delimiters
// (so the emphasis around it is read the same), which opens nothing and ends no entity.
constexpr char PLAIN_MARK = ',';

// md4c's parser with these callbacks, in the dialect both parses read: CommonMark with GitHub's
// tables, strikethrough, task lists and permissive autolinks.
inline MD_PARSER md4c_parser(int (*enter_block)(MD_BLOCKTYPE, void*, void*), int (*leave_block)(MD_BLOCKTYPE, void*, void*),
                             int (*enter_span)(MD_SPANTYPE, void*, void*), int (*leave_span)(MD_SPANTYPE, void*, void*),
                             int (*text)(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*)) {
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = enter_block;
    parser.leave_block = leave_block;
    parser.enter_span = enter_span;
    parser.leave_span = leave_span;
    parser.text = text;
    return parser;
}

constexpr std::size_t BLOCK_MARK_LIMIT = 100'000;

// Work, in md4c's steps of one or two nanoseconds: a bracket pair costs the index of its closer's
// line in the paragraph, plus its text's length times LABEL_WEIGHT when the document defines
// references (md4c hashes the text to look it up), or once when the text spans lines (md4c joins
// it); an autolink's start costs the marks after it in its paragraph that md4c may leave open
// (open_marks_at). Real documents need about two steps a byte; the budget allows 16, and 50
// million more for a small one, so a hostile 10 MB document costs md4c half a second at most.
constexpr double LABEL_WEIGHT = 10.0;
inline double bracket_work_budget(std::size_t source_size) { return 5e7 + 16.0 * static_cast<double>(source_size); }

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
// "https://" or "ftp://", the '.' of "www." (any case: md4c is stricter).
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

// Whether the character at `at` is escaped by an odd run of backslashes before it.
bool is_escaped(std::string_view source, std::size_t at);

// Whether `source` might pass a bound. A quick upper estimate over runs of non-blank lines (no
// block md4c reads inline spans across lines crosses a blank line): false for nearly every real
// document, which then needs nothing more.
bool may_pass_mark_bounds(std::string_view source);

// Whether [begin, end) is one whole link reference definition md4c surely accepts: "[label]:",
// a plain destination and an optional quoted title, on one line. Stricter than md4c, never looser.
bool is_plain_definition(std::string_view source, std::size_t begin, std::size_t end);

// The stretches of `source` whose marks are to be text, in source order: empty for every real
// document. Parses `source` once with md4c, marks made plain, to find its blocks, when
// may_pass_mark_bounds says it must.
std::vector<PlainStretch> find_plain_stretches(std::string_view source);

// `source` with the marks of `stretches` replaced by PLAIN_MARK.
void make_plain(std::string& source, const std::vector<PlainStretch>& stretches);

}  // namespace markdown_parse_detail
