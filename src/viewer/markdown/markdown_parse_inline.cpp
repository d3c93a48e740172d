// Inline content: text, hard and soft breaks and entities become runs of the block being
// filled; emphasis, code spans, images and links set the style and link of the runs inside.

#include <string>
#include <utility>

#include "core/ascii.h"
#include "core/utf8.h"
#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

namespace {

// Turns one entity, taken with its "&" and ";", into UTF-8 and passes it to append like other
// text, so it joins the run around it.
void append_entity(Parser& parser, std::string_view entity) {
    static const std::pair<std::string_view, char32_t> NAMED[] = {
        {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}, {"&apos;", U'\''}, {"&nbsp;", 0xA0},
        {"&copy;", 0xA9}, {"&reg;", 0xAE}, {"&trade;", 0x2122}, {"&hellip;", 0x2026}, {"&mdash;", 0x2014}, {"&ndash;", 0x2013},
    };
    std::string out;
    // Numeric form: digits start at index 2, or 3 after an "x", and the loop stops short of the
    // final ";". For "&#x41;" the value goes 4, then 4 * 16 + 1 = 65, which is "A".
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        char32_t value = 0;
        bool valid = true;
        for (std::size_t i = hex ? 3 : 2; i + 1 < entity.size(); ++i) {
            const char ch = ascii_lower(entity[i]);
            int digit = -1;
            if (ch >= '0' && ch <= '9') digit = ch - '0';
            if (hex && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
            // The range is tested before each multiplication, so value is at most 0x10FFFF * 16 +
            // 15 and cannot wrap around 32 bits into a valid character, however many digits
            // follow.
            if (digit < 0 || value > 0x10FFFF) {
                valid = false;
                break;
            }
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        }
        // Zero, surrogates and values past the last code point have no valid UTF-8 form, so they
        // become the replacement character.
        if (!valid || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = utf8::REPLACEMENT_CHARACTER;
        utf8::append(out, value);
    } else {
        for (const auto& [name, value] : NAMED)
            if (entity == name) utf8::append(out, value);
        if (out.empty()) out = entity;  // unknown names stay as written
    }
    parser.append(out);
}

}  // namespace

int Parser::intern_link(const MD_ATTRIBUTE& href) {
    const std::string_view parsed = href.text != nullptr ? std::string_view(href.text, href.size) : std::string_view();
    std::string_view target = as_written(parsed);
    if (const StandIn* stand_in = stand_in_at(parsed)) {
        if (parsed.data() != source.data() + stand_in->begin || parsed.size() != stand_in->name_length) {
            stand_in_seen = true;
            return -1;
        }
        target = stand_in->target;
    }
    const bool in_source = !parsed.empty() && parsed.data() >= source.data() && parsed.data() + parsed.size() <= source.data() + source.size();
    // Offset in the high 32 bits, length in the low: a target at offset 10 of length 5 gives (10
    // << 32) | 5. A target outside the source, in a buffer of md4c's own, has no lasting place to
    // be known by and is looked up by its text alone.
    const std::uint64_t key = in_source ? (static_cast<std::uint64_t>(parsed.data() - source.data()) << 32) | parsed.size() : 0;
    if (in_source) {
        if (const auto found = link_at.find(key); found != link_at.end()) return found->second;
    }
    int index = -1;
    if (const auto found = link_text.find(target); found != link_text.end()) {
        index = found->second;
    } else if (model.links.size() < LINK_LIMIT) {
        index = static_cast<int>(model.links.size());
        model.links.emplace_back(target);
        link_text.emplace(model.links.back(), index);
    }
    // A refusal (-1) is remembered too, so the same place gets the same answer each time.
    if (in_source) link_at.emplace(key, index);
    return index;
}

// Appends a run starting at the current end of the text. The reference holds until the next run is
// pushed, as model.runs may then move. A table's runs are told apart by cell, through cell_runs,
// so run_count stays untouched there.
MarkdownRun& Parser::push_run(MarkdownBlock& block, std::uint8_t style, int link) {
    MarkdownRun run;
    run.begin = static_cast<std::uint32_t>(model.text.size());
    run.style = style;
    run.link = link;
    model.runs.push_back(run);
    if (block.kind != MarkdownBlockKind::Table) ++block.run_count;
    return model.runs.back();
}

// The block that inline content goes to. Content outside any leaf, such as a tight list item's,
// opens a paragraph marked implicit; null means a table with no cell open, and callers drop the
// content.
MarkdownBlock* Parser::text_block() {
    if (leaf < 0) {
        open_leaf(MarkdownBlockKind::Paragraph);
        leaf_implicit = true;
    }
    MarkdownBlock& block = block_at(leaf);
    if (block.kind == MarkdownBlockKind::Table && (row < 0 || cell < 0)) return nullptr;
    return &block;
}

bool Parser::has_run(const MarkdownBlock& block) const {
    if (block.kind != MarkdownBlockKind::Table) return block.run_count > 0;
    // In a table, a run counts only if pushed since the last entry of cell_runs, so that text is
    // not joined to another cell's.
    return model.runs.size() > model.tables[static_cast<std::size_t>(block.table())].cell_runs.back();
}

// Pushes the image's run even before any alternative text, and leaves image_run_open false when
// there is no block, so that append drops that text.
void Parser::open_image(const MD_ATTRIBUTE& src) {
    MarkdownBlock* block = text_block();
    if (block == nullptr) return;
    const int link = links.back();
    const int target = intern_link(src);
    if (stand_in_seen) return;
    MarkdownRun& run = push_run(*block, static_cast<std::uint8_t>(styles.back() | block_style(*block) | MARKDOWN_IMAGE), link);
    run.begin = static_cast<std::uint32_t>(model.text.size());
    MarkdownImage image{static_cast<std::uint32_t>(model.runs.size() - 1)};
    if (target >= 0) {
        // Images with the same target share one picture: targets A, B, A get pictures 0, 1, 0, and
        // picture_sources holds two entries.
        const auto [at, added] = picture_of_link.emplace(target, static_cast<std::int32_t>(model.picture_sources.size()));
        if (added) model.picture_sources.push_back(static_cast<std::uint32_t>(target));
        image.picture = at->second;
    }
    model.images.push_back(image);
    image_run_open = true;
}

std::uint8_t Parser::block_style(const MarkdownBlock& block) const {
    const bool header_cell = block.kind == MarkdownBlockKind::Table && row == 0;
    return header_cell || block.kind == MarkdownBlockKind::Heading ? MARKDOWN_BOLD : 0;
}

// Adds text in one of three ways: to the open image's run, to a verbatim block, or to a styled
// run, extending the last one where it can.
void Parser::append(std::string_view text) {
    if (image_depth > 0) {
        // Alternative text, plain, in the image's run, which is the last one.
        const std::size_t end = model.text.size();
        if (image_run_open && store(text)) {
            MarkdownRun& run = model.runs.back();
            run.length = static_cast<std::uint32_t>(end + text.size() - run.begin);
        }
        return;
    }
    MarkdownBlock* block = leaf >= 0 ? &block_at(leaf) : nullptr;
    if (block != nullptr && is_verbatim(*block)) {
        append_verbatim(*this, *block, text);
        return;
    }
    block = text_block();
    if (block == nullptr) return;
    const auto style = static_cast<std::uint8_t>(styles.back() | block_style(*block));
    const int link = links.back();
    const std::size_t end = model.text.size();
    if (!store(text)) return;
    if (has_run(*block)) {
        MarkdownRun& last = model.runs.back();
        // md4c may hand over one phrase in pieces: "a ", "&" and " b" end as one run of length 5.
        // A line break's run is left alone, since hard_break keeps it to the single "\n".
        if (last.style == style && last.link == link && last.begin + last.length == end && model.run_text(last) != "\n") {
            last.length += static_cast<std::uint32_t>(text.size());
            return;
        }
    }
    MarkdownRun& run = push_run(*block, style, link);
    // push_run took the end of the text after the store, so begin is set back to where this text
    // starts.
    run.begin = static_cast<std::uint32_t>(end);
    run.length = static_cast<std::uint32_t>(text.size());
}

void Parser::hard_break() {
    if (image_depth > 0) {
        append(" ");
        return;
    }
    MarkdownBlock* block = text_block();
    if (block == nullptr || !store("\n")) return;
    const auto style = static_cast<std::uint8_t>(styles.back() | block_style(*block));
    MarkdownRun& run = push_run(*block, style, links.back());
    run.begin = static_cast<std::uint32_t>(model.text.size() - 1);
    run.length = 1;
}

// Pushes the style and link for the span's content, built on those around it, so strong within
// emphasis is both bold and italic.
int enter_span(MD_SPANTYPE type, void* detail, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    std::uint8_t style = parser.styles.back();
    int link = parser.links.back();
    switch (type) {
        case MD_SPAN_EM: style |= MARKDOWN_ITALIC; break;
        case MD_SPAN_STRONG: style |= MARKDOWN_BOLD; break;
        case MD_SPAN_DEL: style |= MARKDOWN_STRIKE; break;
        case MD_SPAN_CODE: style |= MARKDOWN_CODE; break;
        case MD_SPAN_IMG:
            // Only the outermost image opens a run; an image nested in its alternative text adds
            // its own text to that run.
            if (parser.image_depth++ == 0) parser.open_image(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
            if (parser.stand_in_seen) return 1;
            style |= MARKDOWN_IMAGE;
            break;
        case MD_SPAN_A:
            link = parser.intern_link(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
            if (parser.stand_in_seen) return 1;
            break;
        default: break;
    }
    // Pushed for unhandled span types as well, because leave_span pops for every type.
    parser.styles.push_back(style);
    parser.links.push_back(link);
    return 0;
}

int leave_span(MD_SPANTYPE type, void*, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    if (type == MD_SPAN_IMG && parser.image_depth > 0 && --parser.image_depth == 0) parser.image_run_open = false;
    // The bottom entry stays, as append and enter_span read back() without checking.
    if (parser.styles.size() > 1) parser.styles.pop_back();
    if (parser.links.size() > 1) parser.links.pop_back();
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    if (parser.stand_in_at(std::string_view(data, size)) != nullptr) parser.stand_in_seen = true;
    if (parser.stand_in_seen) return 1;  // stops md4c: the document is parsed again as written
    // Content is taken from the written source, so characters made plain in the parsed copy show
    // as their author typed them.
    const std::string_view content = parser.as_written(std::string_view(data, size));
    switch (type) {
        case MD_TEXT_NULLCHAR: parser.append("\xEF\xBF\xBD"); break;
        case MD_TEXT_BR: parser.hard_break(); break;
        case MD_TEXT_SOFTBR: parser.append(" "); break;
        case MD_TEXT_ENTITY: append_entity(parser, content); break;
        default: parser.append(content); break;
    }
    return 0;
}

}  // namespace markdown_parse_detail
