// What md4c makes of single characters and lines, as far as the bounds need to know: where an
// autolink may start, which marks it may leave open, where a line's content starts, which lines
// may be rules or table rows, which "<" surely hide the same in the copy, and the plainest
// definitions.

#include "core/ascii.h"
#include "viewer/markdown/markdown_mark_weight.h"

namespace markdown_parse_detail {

namespace {

bool plain_destination_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '<' && c != '(' && c != ')' && c != '\\';
}

bool is_ascii_alphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the line [at, end) may be a table's delimiter row: pipes, dashes, colons and spaces,
// with a pipe and a dash (md4c also wants three dashes or colons a cell).
bool may_be_delimiter_row(std::string_view source, std::size_t at, std::size_t end) {
    const std::string_view line = source.substr(at, end - at);
    return line.find_first_not_of("|:- \t\v\f") == std::string_view::npos && line.find('|') != std::string_view::npos &&
           line.find('-') != std::string_view::npos;
}

}  // namespace

bool may_open_autolink(std::string_view source, std::size_t at) {
    // md4c wants the scheme at a line's start, or after a space or one of "*_~([" (or a quote
    // marker, which ends a line's container prefix).
    const auto after = [&](std::string_view scheme) {
        if (at < scheme.size() || !ascii_equal_ignoring_case(source.substr(at - scheme.size(), scheme.size()), scheme)) return false;
        return at == scheme.size() || std::string_view(" \t\v\f\r\n>*_~([").find(source[at - scheme.size() - 1]) != std::string_view::npos;
    };
    if (source[at] == '.') return after("www");
    return source[at] == ':' && source.substr(at + 1, 2) == "//" && (after("http") || after("https") || after("ftp"));
}

std::size_t open_marks_at(std::string_view source, std::size_t at) {
    switch (source[at]) {
        case '[': return 3;  // with two for the link's target and title
        case '*':
        case '_':
        case '~':
        case '@': return 2;
        case ']':
        case '&':
        case ';': return 1;
        case ':':
        case '.': return may_open_autolink(source, at) ? 2 : 0;
        default: return 0;
    }
}

bool may_be_rule(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || (line[first] != '*' && line[first] != '_' && line[first] != '-')) return false;
    const char mark = line[first];
    std::size_t marks = 0;
    for (const char c : line.substr(first)) {
        if (c != mark && c != ' ' && c != '\t') return false;
        marks += c == mark ? 1 : 0;
    }
    return marks >= 3;
}

std::size_t content_start(std::string_view source, std::size_t at, std::size_t end) {
    while (at < end) {
        const char c = source[at];
        if (c == ' ' || c == '\t' || c == '>') {
            ++at;
            continue;
        }
        std::size_t marker = at;
        if (c == '-' || c == '+' || c == '*') {
            ++marker;
        } else {
            while (marker < end && marker - at < 9 && source[marker] >= '0' && source[marker] <= '9') ++marker;
            if (marker == at || marker >= end || (source[marker] != '.' && source[marker] != ')')) break;
            ++marker;
        }
        if (marker < end && source[marker] != ' ' && source[marker] != '\t') break;
        at = marker;
    }
    return at;
}

// A table goes on to the first blank line whatever its rows hold; one that starts within another
// one's rows adds no rows.
std::vector<TextRange> table_rows(std::string_view source) {
    std::vector<TextRange> rows;
    std::size_t previous = NO_CUT;  // start of the line before, if not blank
    for (std::size_t at = 0; at < source.size();) {
        std::size_t end = line_end(source, at);
        const bool blank = source.find_first_not_of(" \t", at) >= end;
        if (previous != NO_CUT && may_be_delimiter_row(source, content_start(source, at, end), end)) {
            rows.push_back(TextRange{previous, line_end(source, previous)});
            for (at = next_line(source, end); at < source.size(); at = next_line(source, end)) {
                end = line_end(source, at);
                if (source.find_first_not_of(" \t", at) >= end) break;
                rows.push_back(TextRange{at, end});
            }
            previous = NO_CUT;
            continue;
        }
        previous = blank ? NO_CUT : at;
        at = next_line(source, end);
    }
    return rows;
}

bool hides_as_written(std::string_view source, std::size_t begin, std::size_t end) {
    // Each "<" is weighed up to the next, so the whole takes one pass; one inside quotes is taken
    // for no tag.
    for (std::size_t at = source.find('<', begin); at < end; at = source.find('<', at + 1)) {
        if (source.substr(at, 3) == "<![") return false;
        char quote = 0;
        for (std::size_t i = at + 1; i < end && (source[i] != '>' || quote != 0); ++i) {
            const char c = source[i];
            if (c == '<') {
                if (quote != 0) return false;
                break;
            }
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (const unsigned char kind = mark_kind(source, i); kind == PLAIN_DELIMITERS || kind == PLAIN_AUTOLINKS) {
                return false;
            }
        }
    }
    return true;
}

bool is_plain_definition(std::string_view source, std::size_t begin, std::size_t end) {
    // A backtick or "<" would open a code span or raw HTML in the copy whose definitions are
    // paragraph text, which might reach into what follows.
    if (begin >= end || source[begin] != '[' || source.substr(begin, end - begin).find_first_of("`<") != std::string_view::npos) return false;
    std::size_t at = begin + 1;
    bool has_word = false;
    for (; at < end && source[at] != ']'; ++at) {
        if (source[at] == '[' || source[at] == '\\') return false;
        has_word = has_word || is_ascii_alphanumeric(source[at]);
    }
    if (!has_word || at - begin - 1 > 999 || at + 1 >= end || source[at + 1] != ':') return false;
    at += 2;
    while (at < end && (source[at] == ' ' || source[at] == '\t')) ++at;
    const std::size_t destination = at;
    while (at < end && plain_destination_byte(source[at])) ++at;
    if (at == destination) return false;
    if (at == end) return true;
    const std::size_t gap = at;
    while (at < end && (source[at] == ' ' || source[at] == '\t')) ++at;
    if (at == gap || at == end || (source[at] != '"' && source[at] != '\'')) return false;
    const char quote = source[at];
    std::size_t close = at + 1;
    while (close < end && source[close] != quote && source[close] != '\\') ++close;
    return close + 1 == end && source[close] == quote;
}

}  // namespace markdown_parse_detail
