// The quick over-estimate that spares real documents the second parse, and the strict reading of
// a link reference definition that the exact count relies on.

#include <algorithm>
#include <array>

#include "core/ascii.h"
#include "viewer/markdown/markdown_mark_bounds.h"

namespace markdown_parse_detail {

namespace {

// What a byte may be to the estimate; most are nothing.
enum class Byte : unsigned char { Other, Space, LineBreak, Backslash, Opener, Closer, Delimiter, Backtick, Angle, ClosingAngle, Mark, MaybeAutolink };

constexpr std::array<Byte, 256> byte_classes() {
    std::array<Byte, 256> classes{};
    const auto set = [&](std::string_view bytes, Byte kind) {
        for (const char c : bytes) classes[static_cast<unsigned char>(c)] = kind;
    };
    set(" \t", Byte::Space);
    set("\r\n", Byte::LineBreak);
    set("\\", Byte::Backslash);
    set("[", Byte::Opener);
    set("]", Byte::Closer);
    set("*_~", Byte::Delimiter);
    set("`", Byte::Backtick);
    set("<", Byte::Angle);
    set(">", Byte::ClosingAngle);
    set("&;@", Byte::Mark);
    set(":.", Byte::MaybeAutolink);
    return classes;
}

constexpr std::array<Byte, 256> BYTE_CLASSES = byte_classes();

Byte byte_class(char c) { return BYTE_CLASSES[static_cast<unsigned char>(c)]; }

// A run of non-blank lines, the marks in it that no backslash escapes, and what may hide marks
// from md4c: code spans and raw HTML.
struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t openers = 0;
    std::size_t closers = 0;
    std::size_t delimiters = 0;
    std::size_t autolinks = 0;
    std::size_t open_marks = 0;  // open_marks_at, summed
    std::size_t backticks = 0;
    std::size_t closing_angles = 0;  // ">"
};

// Calls `visit(at, kind)` for each byte of the run of non-blank lines from `begin` that matters
// to the estimate and no backslash escapes; returns where the run ends.
template <class Visit>
std::size_t walk_run(std::string_view source, std::size_t begin, std::size_t end, Visit&& visit) {
    std::size_t line_start = begin;
    bool blank = true, escaped = false;
    for (std::size_t at = begin; at < end; ++at) {
        const Byte kind = byte_class(source[at]);
        if (kind == Byte::LineBreak) {
            if (blank && line_start > begin) return line_start;
            if (source[at] == '\r' && at + 1 < end && source[at + 1] == '\n') ++at;
            visit(at, kind);
            line_start = at + 1;
            blank = true;
            escaped = false;  // a backslash at a line's end is a hard break, not an escape
            continue;
        }
        blank = blank && kind == Byte::Space;
        if (escaped) {
            escaped = false;
        } else if (kind == Byte::Backslash) {
            escaped = true;
        } else if (kind != Byte::Other && kind != Byte::Space) {
            visit(at, kind);
        }
    }
    return blank && line_start > begin ? line_start : end;
}

Run scan_run(std::string_view source, std::size_t begin) {
    Run run{begin, begin};
    run.end = walk_run(source, begin, source.size(), [&](std::size_t at, Byte kind) {
        run.openers += kind == Byte::Opener ? 1 : 0;
        run.closers += kind == Byte::Closer ? 1 : 0;
        run.delimiters += kind == Byte::Delimiter ? 1 : 0;
        run.backticks += kind == Byte::Backtick ? 1 : 0;
        run.closing_angles += kind == Byte::ClosingAngle ? 1 : 0;
        const std::size_t marks = kind == Byte::LineBreak ? 0 : open_marks_at(source, at);
        run.open_marks += marks;
        run.autolinks += kind == Byte::MaybeAutolink && marks > 0 ? 1 : 0;
    });
    return run;
}

// At least the work of any block inside the run. A closer's line in the run is no earlier than in
// its paragraph. The pairs around a byte are no more than the openers before it or the closers
// after it, and no more than the brackets open there when every bracket counts, plus the closers
// before it that md4c may not see: those with backticks (or "<" and ">") on both sides. An
// autolink's look ahead walks no more than the run's marks after it.
class RunWork {
public:
    RunWork(std::string_view source, const Run& run, double label_weight) : source_(source), run_(run), label_weight_(label_weight) {}

    double total() {
        walk_run(source_, run_.begin, run_.end, [&](std::size_t at, Byte kind) { step(at, kind); });
        return lines_ + label_weight_ * labels_ + autolinks_;
    }

private:
    void step(std::size_t at, Byte kind) {
        switch (kind) {
            case Byte::LineBreak: ++line_; return;
            case Byte::Backtick: ++backticks_; return;
            case Byte::Angle: ++angles_; return;
            case Byte::ClosingAngle: ++closing_angles_; return;
            case Byte::Opener:
            case Byte::Closer: bracket(at, kind); break;
            default: break;
        }
        const std::size_t marks = open_marks_at(source_, at);
        marks_ += marks;
        if (kind == Byte::MaybeAutolink && marks > 0) autolinks_ += static_cast<double>(run_.open_marks - marks_);
    }

    void bracket(std::size_t at, Byte kind) {
        const std::size_t around = std::min({open_ + hidden_, opened_, run_.closers - closed_});
        labels_ += static_cast<double>(at - last_bracket_) * static_cast<double>(around);
        last_bracket_ = at;
        if (kind == Byte::Opener) {
            ++opened_;
            ++open_;
            return;
        }
        ++closed_;
        open_ -= open_ > 0 ? 1 : 0;
        const bool in_code = backticks_ > 0 && backticks_ < run_.backticks;
        const bool in_tag = angles_ > 0 && closing_angles_ < run_.closing_angles;
        hidden_ += in_code || in_tag ? 1 : 0;
        lines_ += opened_ > 0 ? static_cast<double>(line_) : 0.0;
    }

    std::string_view source_;
    const Run& run_;
    double label_weight_;
    double lines_ = 0.0, labels_ = 0.0, autolinks_ = 0.0;
    std::size_t opened_ = 0, closed_ = 0, open_ = 0, hidden_ = 0, marks_ = 0, line_ = 0;
    std::size_t backticks_ = 0, angles_ = 0, closing_angles_ = 0;
    std::size_t last_bracket_ = run_.begin;
};

bool plain_destination_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F && c != '<' && c != '(' && c != ')' && c != '\\';
}

bool is_ascii_alphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool may_open_autolink(std::string_view source, std::size_t at) {
    const auto after = [&](std::string_view scheme) {
        return at >= scheme.size() && ascii_equal_ignoring_case(source.substr(at - scheme.size(), scheme.size()), scheme);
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

bool is_escaped(std::string_view source, std::size_t at) {
    std::size_t backslashes = 0;
    while (at > backslashes && source[at - backslashes - 1] == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

bool may_pass_mark_bounds(std::string_view source) {
    const double budget = bracket_work_budget(source.size());
    const double label_weight = source.find("]:") == std::string_view::npos ? 1.0 : LABEL_WEIGHT;
    double work = 0.0;
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = line_end(source, at);
        if (source.find_first_not_of(" \t", at) >= end) {
            at = next_line(source, end);
            continue;
        }
        const Run run = scan_run(source, at);
        if (run.openers + run.closers > BLOCK_MARK_LIMIT || run.delimiters > BLOCK_MARK_LIMIT) return true;
        if ((run.openers > 0 && run.closers > 0) || run.autolinks > 0) work += RunWork(source, run, label_weight).total();
        if (work > budget) return true;
        at = run.end;
    }
    return false;
}

bool is_plain_definition(std::string_view source, std::size_t begin, std::size_t end) {
    if (begin >= end || source[begin] != '[') return false;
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
