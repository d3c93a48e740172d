// The exact count behind the bounds: md4c parses a copy whose marks are all plain, which takes it
// linear time, and the blocks it reports tell which marks share a paragraph or a heading, and
// which line is each paragraph's first (tables are weighed from the source, row by row). Making
// marks plain changes no block but a link reference definition or raw HTML whose start holds a
// mark (an underscore in an attribute's name, "<![CDATA["): those turn into paragraph text, which
// only makes blocks longer, and weigh more.

#include "viewer/markdown/markdown_mark_weight.h"

#include <md4c.h>

#include <algorithm>

namespace markdown_parse_detail {

namespace {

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
          label_weight_(source.find("]:") == std::string_view::npos ? 1.0 : LABEL_WEIGHT), rows_(table_rows(source)) {}

    // A block starts or ends; the text that follows is in a new block of kind `next`.
    void boundary(BlockKind next) {
        close_block();
        kind_ = next;
    }

    // Tables are weighed row by row from the source (table_rows), not from the cells md4c reports:
    // it reads each row as one line to split it into cells, resolving its links first, cells past
    // the table's width too, and the copy may read the row's code spans, so its cells, otherwise.
    void table(bool entered) { tables_ += entered ? 1 : -1; }

    void text(MD_TEXTTYPE type, std::string_view piece) {
        if (kind_ == BlockKind::Verbatim || tables_ > 0 || piece.empty() || piece.data() < copy_.data() ||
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
        weigh_rows_before(source_.size());
        return std::move(stretches_);
    }

private:
    std::size_t after_definitions(std::size_t at) const;
    void close_block();
    void weigh(std::size_t begin, std::size_t end, const std::vector<TextRange>* hidden);
    void weigh_rows_before(std::size_t at);

    std::string_view source_, copy_;
    double budget_, label_weight_;
    double used_ = 0.0;
    BlockKind kind_ = BlockKind::Other;
    std::vector<PlainStretch> stretches_;
    bool open_ = false;
    std::size_t begin_ = 0, end_ = 0;  // of the block's text, from its first line md4c reads inline
    std::vector<TextRange> hidden_;    // the block's code spans and raw HTML, in order
    std::vector<TextRange> rows_;      // lines that may be table rows
    std::size_t next_row_ = 0;
    int tables_ = 0;                   // open tables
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
    weigh_rows_before(begin_);
    if (begin_ >= end_) return;
    // md4c may take off a paragraph's first line as a definition not plain enough to skip (or as
    // the title of the last one skipped): its code spans then differ from the copy's, and do not
    // tell which brackets md4c sees.
    const std::size_t first = content_start(source_, begin_, end_);
    const bool may_define = kind_ == BlockKind::Paragraph && first < end_ && std::string_view("[\"'(").find(source_[first]) != std::string_view::npos;
    weigh(begin_, end_, may_define ? nullptr : &hidden_);
}

void BlockWeigher::weigh_rows_before(std::size_t at) {
    for (; next_row_ < rows_.size() && rows_[next_row_].begin < at; ++next_row_) weigh(rows_[next_row_].begin, rows_[next_row_].end, nullptr);
}

void BlockWeigher::weigh(std::size_t begin, std::size_t end, const std::vector<TextRange>* hidden) {
    // Once the budget is gone, every bracket and autolink is plain.
    const double left = used_ < budget_ ? budget_ - used_ : -1.0;
    const MarkWeight weight = weigh_marks(source_, begin, end, label_weight_, left, hidden);
    used_ += weight.work;
    if (weight.autolinks != NO_CUT) used_ = budget_;  // the budget ran out in this block
    const std::pair<std::size_t, unsigned char> cuts[] = {
        {weight.brackets, PLAIN_BRACKETS}, {weight.delimiters, PLAIN_DELIMITERS}, {weight.autolinks, PLAIN_AUTOLINKS}};
    for (const auto& [cut, kind] : cuts)
        if (cut != NO_CUT) stretches_.push_back(PlainStretch{cut, end, kind});
}

BlockWeigher& weigher_of(void* user) { return *static_cast<BlockWeigher*>(user); }

int on_enter_block(MD_BLOCKTYPE type, void*, void* user) {
    weigher_of(user).boundary(entered(type));
    if (type == MD_BLOCK_TABLE) weigher_of(user).table(true);
    return 0;
}

int on_leave_block(MD_BLOCKTYPE type, void*, void* user) {
    weigher_of(user).boundary(BlockKind::Other);
    if (type == MD_BLOCK_TABLE) weigher_of(user).table(false);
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
