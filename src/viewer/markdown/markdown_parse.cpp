// md4c's parse of a whole document, and its block callbacks, which hand each kind of block to
// its handler (markdown_parse_*.cpp; the state they share is in markdown_parse_state.h).

#include "viewer/markdown/markdown_parse.h"

#include <md4c.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "viewer/markdown/markdown_long_targets.h"
#include "viewer/markdown/markdown_mark_bounds.h"
#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

namespace {

int enter_block(MD_BLOCKTYPE type, void* detail, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE: enter_quote(parser); break;
        case MD_BLOCK_UL: enter_list(parser, *static_cast<const MD_BLOCK_UL_DETAIL*>(detail)); break;
        case MD_BLOCK_OL: enter_list(parser, *static_cast<const MD_BLOCK_OL_DETAIL*>(detail)); break;
        case MD_BLOCK_LI: enter_item(parser, *static_cast<const MD_BLOCK_LI_DETAIL*>(detail)); break;
        case MD_BLOCK_HR: parser.open_leaf(MarkdownBlockKind::Rule); break;
        case MD_BLOCK_H: enter_heading(parser, *static_cast<const MD_BLOCK_H_DETAIL*>(detail)); break;
        case MD_BLOCK_CODE: parser.open_leaf(MarkdownBlockKind::Code); break;
        case MD_BLOCK_HTML: parser.open_leaf(MarkdownBlockKind::Html); break;
        case MD_BLOCK_P: parser.open_leaf(MarkdownBlockKind::Paragraph); break;
        case MD_BLOCK_TABLE: enter_table(parser); break;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR: enter_row(parser); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: enter_cell(parser, *static_cast<const MD_BLOCK_TD_DETAIL*>(detail)); break;
    }
    return 0;
}

int leave_block(MD_BLOCKTYPE type, void*, void* user) {
    auto& parser = *static_cast<Parser*>(user);
    switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
        case MD_BLOCK_LI: leave_container(parser, type); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: leave_cell(parser); break;
        case MD_BLOCK_TR: leave_row(parser); break;
        case MD_BLOCK_TABLE: leave_table(parser); break;
        case MD_BLOCK_HR:
        case MD_BLOCK_H:
        case MD_BLOCK_CODE:
        case MD_BLOCK_HTML:
        case MD_BLOCK_P: parser.close_leaf(); break;
        default: break;
    }
    return 0;
}

// The source shown as it is, in one code block, as far as 32-bit offsets reach.
MarkdownModel verbatim_model(std::string_view source) {
    Parser parser;
    parser.open_leaf(MarkdownBlockKind::Code);
    std::size_t cut = std::min(source.size(), TEXT_LIMIT);
    while (cut > 0 && cut < source.size() && utf8::is_continuation(source[cut])) --cut;  // whole characters only
    parser.append(source.substr(0, cut));
    parser.close_leaf();
    return std::move(parser.model);
}

// What parsing reserved and did not fill goes back: a document of millions of tiny blocks
// would otherwise hold up to twice what it needs while it is shown.
MarkdownModel trimmed(MarkdownModel model) {
    model.blocks.shrink_to_fit();
    model.runs.shrink_to_fit();
    model.text.shrink_to_fit();
    model.tables.shrink_to_fit();
    model.images.shrink_to_fit();
    model.picture_sources.shrink_to_fit();
    return model;
}

// Parses `parsed`, a copy of `written` with stand-ins or plain marks in it (or `written` itself);
// false when md4c gave up or a stand-in turned out to be text.
bool parse_into(Parser& parser, std::string_view parsed, std::string_view written, const std::vector<StandIn>* stand_ins) {
    parser.source = parsed;
    parser.written = written;
    parser.stand_ins = stand_ins;
    const MD_PARSER callbacks = md4c_parser(enter_block, leave_block, enter_span, leave_span, text);
    // md4c does not pass every callback's refusal on; the parser remembers it.
    if (md_parse(parsed.data(), static_cast<MD_SIZE>(parsed.size()), &callbacks, &parser) != 0 || parser.stand_in_seen) return false;
    parser.close_leaf();
    return true;
}

}  // namespace

}  // namespace markdown_parse_detail

MarkdownModel parse_markdown(std::string_view source) {
    using namespace markdown_parse_detail;
    if (source.size() > TEXT_LIMIT) return verbatim_model(source);  // md4c counts in 32 bits
    if (std::vector<StandIn> stand_ins = find_long_targets(source); !stand_ins.empty()) {
        std::string shortened = with_stand_ins(source, stand_ins);
        make_plain(shortened, find_plain_stretches(shortened));
        Parser parser;
        if (parse_into(parser, shortened, source, &stand_ins)) return trimmed(std::move(parser.model));
    }
    std::string bounded;
    if (const std::vector<PlainStretch> stretches = find_plain_stretches(source); !stretches.empty()) {
        bounded = source;
        make_plain(bounded, stretches);
    }
    Parser parser;
    // md4c fails only when out of memory: show the source as it is rather than nothing.
    if (!parse_into(parser, bounded.empty() ? source : bounded, source, nullptr)) return verbatim_model(source);
    return trimmed(std::move(parser.model));
}

const MarkdownModel& parsed_markdown(MarkdownRenderCache& cache, std::string_view source) {
    if (!cache.parsed) {
        cache.model = parse_markdown(source);
        cache.parsed = true;
    }
    return cache.model;
}
