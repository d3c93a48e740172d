// The exact count behind the bounds: md4c parses a copy whose marks are all plain, which takes it
// linear time, and the blocks it reports tell which marks share a paragraph, a heading or a table
// cell, and which line is each paragraph's first. Making marks plain changes no block but a link
// reference definition, which turns into paragraph text, and an HTML block or fence whose start
// holds a mark, which turns into paragraph text too: both only make blocks longer, and weigh more.

#include "viewer/markdown/markdown_mark_weight.h"

#include <md4c.h>

#include <algorithm>

namespace markdown_parse_detail {

namespace {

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

// Where the content of the line [at, end) starts for md4c's block starts: past indentation, quote
// markers, and list markers followed by a space or the line's end.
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

// `source` with every mark plain but the delimiters that may shape a block: a "*" list marker, the
// run of tildes that may open or close a fence, all of a line that may be a rule ("* * *", "___").
// Otherwise the copy's blocks are the source's, but where a mark opens one (a definition, raw
// HTML such as "<![CDATA["): that turns into paragraph text, which only makes a block longer.
std::string all_plain(std::string_view source) {
    std::string copy(source);
    for (std::size_t at = 0; at < source.size();) {
        const std::size_t end = line_end(source, at);
        const std::size_t content = content_start(source, at, end);
        std::size_t kept = may_be_rule(source.substr(content, end - content)) ? end : content;
        while (kept < end && source[kept] == '~') ++kept;
        for (std::size_t i = at; i < end; ++i) {
            const unsigned char kind = mark_kind(source, i);
            if (kind != 0 && (kind != PLAIN_DELIMITERS || (i >= kept && i >= content))) copy[i] = PLAIN_MARK;
        }
        at = next_line(source, end);
    }
    return copy;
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

// Follows md4c's blocks through the copy with plain marks, and weighs the marks of each block that
// reads inline spans, in the source as written, against what is left of the document's budget.
class BlockWeigher {
public:
    BlockWeigher(std::string_view source, std::string_view copy)
        : source_(source), copy_(copy), budget_(mark_work_budget(source.size())),
          label_weight_(source.find("]:") == std::string_view::npos ? 1.0 : LABEL_WEIGHT) {}

    // A block starts or ends; the text that follows is in a new block of kind `next`.
    void boundary(BlockKind next) {
        close_block();
        kind_ = next;
    }

    void text(MD_TEXTTYPE type, std::string_view piece) {
        if (kind_ == BlockKind::Verbatim || piece.empty() || piece.data() < copy_.data() ||
            piece.data() + piece.size() > copy_.data() + copy_.size())
            return;
        const auto at = static_cast<std::size_t>(piece.data() - copy_.data());
        if (!open_) {
            open_ = true;
            begin_ = kind_ == BlockKind::Paragraph ? after_definitions(at) : at;
            end_ = at;
            hidden_.clear();
        }
        end_ = std::max(end_, at + piece.size());
        if (type == MD_TEXT_CODE || type == MD_TEXT_HTML) hidden_.push_back(TextRange{at, at + piece.size()});
    }

    std::vector<PlainStretch> finish() {
        close_block();
        return std::move(stretches_);
    }

private:
    std::size_t after_definitions(std::size_t at) const;
    void close_block();

    std::string_view source_, copy_;
    double budget_, label_weight_;
    double used_ = 0.0;
    BlockKind kind_ = BlockKind::Other;
    std::vector<PlainStretch> stretches_;
    bool open_ = false;
    std::size_t begin_ = 0, end_ = 0;  // of the block's text, from its first line md4c reads inline
    std::vector<TextRange> hidden_;    // the block's code spans and raw HTML, in order
};

// md4c takes the link reference definitions off a paragraph's start before it reads the rest
// inline: their marks cost nothing, and the paragraph's first line is the one after them. Only
// definitions sure to be taken are skipped, on lines that open as the first one does.
std::size_t BlockWeigher::after_definitions(std::size_t at) const {
    std::size_t line_start = at;
    while (line_start > 0 && source_[line_start - 1] != '\n' && source_[line_start - 1] != '\r') --line_start;
    if (content_start(source_, line_start, line_end(source_, at)) != at) return at;  // not a paragraph's start
    const std::string_view prefix = source_.substr(line_start, at - line_start);
    std::size_t first_line = at;
    for (std::size_t content = at;;) {
        const std::size_t end = line_end(source_, content);
        if (!is_plain_definition(source_, content, end)) break;
        first_line = next_line(source_, end);
        if (source_.substr(first_line, prefix.size()) != prefix) break;
        content = first_line + prefix.size();
    }
    return first_line;
}

void BlockWeigher::close_block() {
    if (!open_) return;
    open_ = false;
    if (begin_ >= end_) return;
    // Once the budget is gone, every bracket and autolink is plain.
    const double left = used_ < budget_ ? budget_ - used_ : -1.0;
    // md4c may take off a paragraph's first line as a definition not plain enough to skip (or as
    // the title of the last one skipped): its code spans then differ from the copy's, and do not
    // tell which brackets md4c sees.
    const std::size_t first = content_start(source_, begin_, end_);
    const bool may_define = kind_ == BlockKind::Paragraph && first < end_ && std::string_view("[\"'(").find(source_[first]) != std::string_view::npos;
    const MarkWeight weight = weigh_marks(source_, begin_, end_, label_weight_, left, may_define ? nullptr : &hidden_);
    used_ += weight.work;
    if (weight.autolinks != NO_CUT) used_ = budget_;  // the budget ran out in this block
    const std::pair<std::size_t, unsigned char> cuts[] = {
        {weight.brackets, PLAIN_BRACKETS}, {weight.delimiters, PLAIN_DELIMITERS}, {weight.autolinks, PLAIN_AUTOLINKS}};
    for (const auto& [cut, kind] : cuts)
        if (cut != NO_CUT) stretches_.push_back(PlainStretch{cut, end_, kind});
}

BlockWeigher& weigher_of(void* user) { return *static_cast<BlockWeigher*>(user); }

int on_enter_block(MD_BLOCKTYPE type, void*, void* user) {
    weigher_of(user).boundary(entered(type));
    return 0;
}

int on_leave_block(MD_BLOCKTYPE, void*, void* user) {
    weigher_of(user).boundary(BlockKind::Other);
    return 0;
}

int on_span(MD_SPANTYPE, void*, void*) { return 0; }

int on_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    weigher_of(user).text(type, std::string_view(data, size));
    return 0;
}

}  // namespace

std::vector<PlainStretch> find_plain_stretches(std::string_view source) {
    if (!may_pass_mark_bounds(source)) return {};
    const std::string copy = all_plain(source);
    BlockWeigher weigher(source, copy);
    const MD_PARSER callbacks = md4c_parser(on_enter_block, on_leave_block, on_span, on_span, on_text);
    // md4c fails only when out of memory; the parse as written that follows will say so.
    if (md_parse(copy.data(), static_cast<MD_SIZE>(copy.size()), &callbacks, &weigher) != 0) return {};
    std::vector<PlainStretch> stretches = weigher.finish();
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
