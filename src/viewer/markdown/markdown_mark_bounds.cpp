// The exact count behind the bounds: md4c parses a copy whose marks are all plain, which takes it
// linear time, and the blocks it reports tell which marks share a paragraph, a heading or a table
// cell, and on which of its lines each stands. A mark inside a code span or raw HTML comes back as
// code or HTML and is not counted: md4c never weighs it. Making marks plain changes no block but
// a link reference definition, which turns into paragraph text: the count skips those md4c is sure
// to take, and counts the rest as if they were text, which can only count more.

#include "viewer/markdown/markdown_mark_bounds.h"

#include <md4c.h>

#include <algorithm>
#include <cstring>

namespace markdown_parse_detail {

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// Three or more of one of "*", "_" or "-", and nothing else but spaces.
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

// `source` with every mark plain, except delimiters that may shape a block: a line's leading "* "
// (a list item) or run of tildes (a fence), and all of a line that may be a rule ("* * *", "___").
std::string all_plain(std::string_view source) {
    std::string copy(source);
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = line_end(source, at);
        std::size_t content = at;
        while (content < end && (source[content] == ' ' || source[content] == '\t' || source[content] == '>')) ++content;
        std::size_t kept = may_be_rule(source.substr(content, end - content)) ? end : content;
        while (kept < end && source[kept] == '~') ++kept;
        if (kept == content && kept < end && source[kept] == '*' && (kept + 1 == end || source[kept + 1] == ' ' || source[kept + 1] == '\t')) ++kept;
        for (std::size_t i = at; i < end; ++i) {
            const unsigned char kind = mark_kind(source, i);
            if ((kind != 0 && kind != PLAIN_DELIMITERS) || (kind == PLAIN_DELIMITERS && i >= kept)) copy[i] = PLAIN_MARK;
        }
        at = next_line(source, end);
    }
    return copy;
}

// What may open a paragraph's first line before its text: indentation, quote markers and list
// markers, each marker followed by a space.
bool is_container_prefix(std::string_view prefix) {
    std::size_t at = 0;
    while (at < prefix.size()) {
        const char c = prefix[at];
        if (c == ' ' || c == '\t' || c == '>') {
            ++at;
            continue;
        }
        if (c == '-' || c == '+' || c == '*') {
            ++at;
        } else {
            const std::size_t digits = at;
            while (at < prefix.size() && at - digits < 9 && prefix[at] >= '0' && prefix[at] <= '9') ++at;
            if (at == digits || at >= prefix.size() || (prefix[at] != '.' && prefix[at] != ')')) return false;
            ++at;
        }
        if (at >= prefix.size() || (prefix[at] != ' ' && prefix[at] != '\t')) return false;
    }
    return true;
}

enum class BlockKind { Paragraph, Other, Verbatim };

BlockKind entered(MD_BLOCKTYPE type) {
    switch (type) {
        case MD_BLOCK_P:
        case MD_BLOCK_LI: return BlockKind::Paragraph;  // a tight item's text is a paragraph md4c does not report
        case MD_BLOCK_CODE:
        case MD_BLOCK_HTML: return BlockKind::Verbatim;
        default: return BlockKind::Other;
    }
}

class MarkCounter {
public:
    MarkCounter(std::string_view source, std::string_view copy)
        : source_(source), copy_(copy), budget_(bracket_work_budget(source.size())),
          has_definitions_(source.find("]:") != std::string_view::npos) {}

    // A block starts or ends; the text that follows is in a new block of kind `next`.
    void boundary(BlockKind next) {
        close_block();
        kind_ = next;
    }

    void text(MD_TEXTTYPE type, std::string_view piece);

    std::vector<PlainStretch> finish() {
        close_block();
        return std::move(stretches_);
    }

private:
    struct Opener {
        std::size_t at;
        std::size_t line;
    };

    void open_block(std::size_t at);
    void skip_definitions(std::size_t at);
    void count(std::size_t at, unsigned char kind);
    void count_bracket(std::size_t at);
    void weigh_autolinks();
    void close_block();

    std::string_view source_, copy_;
    double budget_;
    bool has_definitions_;
    double used_ = 0.0;
    bool spent_ = false;
    BlockKind kind_ = BlockKind::Other;
    std::vector<PlainStretch> stretches_;
    // The block being counted: where its text begins and ends so far, the line its marks are
    // counted from, the definitions md4c takes off its start, and where each kind of mark turns
    // plain.
    bool open_ = false;
    std::size_t begin_ = 0, end_ = 0, cursor_ = 0, line_ = 0, definitions_end_ = 0;
    std::size_t brackets_ = 0, delimiters_ = 0;
    std::size_t bracket_cut_ = NONE, delimiter_cut_ = NONE, autolink_cut_ = NONE;
    std::vector<Opener> openers_;
    std::vector<std::size_t> autolinks_;      // where each autolink may start
    std::vector<std::size_t> marks_before_;  // open marks up to each of them
};

void MarkCounter::text(MD_TEXTTYPE type, std::string_view piece) {
    if (kind_ == BlockKind::Verbatim || piece.empty() || piece.data() < copy_.data() ||
        piece.data() + piece.size() > copy_.data() + copy_.size())
        return;
    const auto at = static_cast<std::size_t>(piece.data() - copy_.data());
    if (!open_) open_block(at);
    end_ = std::max(end_, at + piece.size());
    if (type != MD_TEXT_NORMAL) return;
    const char* const piece_end = piece.data() + piece.size();
    for (auto* p = static_cast<const char*>(std::memchr(piece.data(), PLAIN_MARK, piece.size())); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, PLAIN_MARK, static_cast<std::size_t>(piece_end - p - 1)))) {
        const auto i = static_cast<std::size_t>(p - copy_.data());
        if (source_[i] != PLAIN_MARK && !is_escaped(source_, i)) count(i, mark_kind(source_, i));
    }
}

void MarkCounter::open_block(std::size_t at) {
    open_ = true;
    begin_ = end_ = cursor_ = definitions_end_ = at;
    line_ = brackets_ = delimiters_ = 0;
    bracket_cut_ = delimiter_cut_ = autolink_cut_ = NONE;
    openers_.clear();
    autolinks_.clear();
    if (kind_ == BlockKind::Paragraph) skip_definitions(at);
    if (spent_) bracket_cut_ = autolink_cut_ = definitions_end_;  // the budget is gone: nothing more weighed
}

// md4c takes the link reference definitions off a paragraph's start before it reads the rest
// inline: their marks cost nothing, and the paragraph's first line is the one after them. Only
// definitions sure to be taken are skipped, on lines that open as the first one does.
void MarkCounter::skip_definitions(std::size_t at) {
    std::size_t line_start = at;
    while (line_start > 0 && source_[line_start - 1] != '\n' && source_[line_start - 1] != '\r') --line_start;
    const std::string_view prefix = source_.substr(line_start, at - line_start);
    if (!is_container_prefix(prefix)) return;
    for (std::size_t content = at;;) {
        const std::size_t end = line_end(source_, content);
        if (!is_plain_definition(source_, content, end)) break;
        definitions_end_ = next_line(source_, end);
        if (source_.substr(definitions_end_, prefix.size()) != prefix) break;
        content = definitions_end_ + prefix.size();
    }
    cursor_ = definitions_end_;
}

void MarkCounter::count(std::size_t at, unsigned char kind) {
    if (at < definitions_end_) return;
    if (kind == PLAIN_DELIMITERS) {
        if (delimiter_cut_ == NONE && ++delimiters_ > BLOCK_MARK_LIMIT) delimiter_cut_ = at;
    } else if (kind == PLAIN_AUTOLINKS) {
        if (autolink_cut_ == NONE) autolinks_.push_back(at);
    } else if (bracket_cut_ == NONE) {
        count_bracket(at);
    }
}

void MarkCounter::count_bracket(std::size_t at) {
    if (++brackets_ > BLOCK_MARK_LIMIT) {
        bracket_cut_ = at;
        return;
    }
    for (; cursor_ < at; ++cursor_) {
        const char c = source_[cursor_];
        line_ += c == '\n' || (c == '\r' && (cursor_ + 1 == source_.size() || source_[cursor_ + 1] != '\n')) ? 1 : 0;
    }
    if (source_[at] == '[') {
        openers_.push_back(Opener{at, line_});
        return;
    }
    if (openers_.empty()) return;
    const Opener opener = openers_.back();
    openers_.pop_back();
    const double label_weight = has_definitions_ ? LABEL_WEIGHT : opener.line != line_ ? 1.0 : 0.0;
    used_ += static_cast<double>(line_) + label_weight * static_cast<double>(at - opener.at - 1);
    if (used_ > budget_) {
        spent_ = true;
        bracket_cut_ = at;
    }
}

// Each autolink's look ahead walks the marks after it in the block that md4c leaves open.
void MarkCounter::weigh_autolinks() {
    if (autolink_cut_ != NONE) return;
    marks_before_.clear();
    std::size_t marks = 0;
    bool escaped = false;
    for (std::size_t i = begin_; i < end_; ++i) {
        if (escaped || source_[i] == '\\') {
            escaped = !escaped;
            continue;
        }
        marks += open_marks_at(source_, i);
        while (marks_before_.size() < autolinks_.size() && autolinks_[marks_before_.size()] <= i) marks_before_.push_back(marks);
    }
    for (std::size_t k = 0; k < marks_before_.size(); ++k) {
        used_ += static_cast<double>(marks - marks_before_[k]);
        if (used_ > budget_) {
            spent_ = true;
            autolink_cut_ = autolinks_[k];
            return;
        }
    }
}

void MarkCounter::close_block() {
    if (!open_) return;
    open_ = false;
    if (!autolinks_.empty()) weigh_autolinks();
    const std::pair<std::size_t, unsigned char> cuts[] = {
        {bracket_cut_, PLAIN_BRACKETS}, {delimiter_cut_, PLAIN_DELIMITERS}, {autolink_cut_, PLAIN_AUTOLINKS}};
    for (const auto& [cut, kind] : cuts)
        if (cut != NONE) stretches_.push_back(PlainStretch{cut, end_, kind});
}

MarkCounter& counter_of(void* user) { return *static_cast<MarkCounter*>(user); }

int on_enter_block(MD_BLOCKTYPE type, void*, void* user) {
    counter_of(user).boundary(entered(type));
    return 0;
}

int on_leave_block(MD_BLOCKTYPE, void*, void* user) {
    counter_of(user).boundary(BlockKind::Other);
    return 0;
}

int on_span(MD_SPANTYPE, void*, void*) { return 0; }

int on_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    counter_of(user).text(type, std::string_view(data, size));
    return 0;
}

}  // namespace

std::vector<PlainStretch> find_plain_stretches(std::string_view source) {
    if (!may_pass_mark_bounds(source)) return {};
    const std::string copy = all_plain(source);
    MarkCounter counter(source, copy);
    const MD_PARSER callbacks = md4c_parser(on_enter_block, on_leave_block, on_span, on_span, on_text);
    // md4c fails only when out of memory; the parse as written that follows will say so.
    if (md_parse(copy.data(), static_cast<MD_SIZE>(copy.size()), &callbacks, &counter) != 0) return {};
    std::vector<PlainStretch> stretches = counter.finish();
    std::sort(stretches.begin(), stretches.end(), [](const PlainStretch& a, const PlainStretch& b) { return a.begin < b.begin; });
    return stretches;
}

void make_plain(std::string& source, const std::vector<PlainStretch>& stretches) {
    for (const PlainStretch& stretch : stretches) {
        for (std::size_t i = stretch.begin; i < std::min(stretch.end, source.size()); ++i)
            if ((mark_kind(source, i) & stretch.marks) != 0) source[i] = PLAIN_MARK;
    }
}

}  // namespace markdown_parse_detail
