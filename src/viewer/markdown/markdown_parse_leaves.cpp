// Leaf blocks: opening and closing the block being filled, and headings. Paragraphs and
// rules need nothing of their own.

#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

// Closing the previous leaf comes first because it can still change the model: it trims verbatim
// text and may add a title block with its run. The offsets taken below would otherwise be wrong.
MarkdownBlock& Parser::open_leaf(MarkdownBlockKind kind) {
    close_leaf();
    MarkdownBlock block;
    block.kind = kind;
    block.first_run = static_cast<std::uint32_t>(model.runs.size());
    block.list_depth = static_cast<std::uint32_t>(containers.depth(ContainerKind::Item));
    block.quote_depth = static_cast<std::uint32_t>(containers.depth(ContainerKind::Quote));
    // Set once the quote's first paragraph has closed, so later blocks inherit the alert from
    // here.
    if (const Container* quote = innermost(ContainerKind::Quote)) block.alert = quote->alert;
    if (const Container* list = innermost(ContainerKind::List)) block.tight = list->tight && block.list_depth > 0;
    // Cleared after one use, so only an item's first block shows the marker.
    if (!pending_marker.empty()) {
        block.marker = static_cast<std::uint32_t>(model.text.size());
        if (store(pending_marker)) block.marker_length = static_cast<std::uint8_t>(pending_marker.size());
        pending_marker.clear();
    }
    model.blocks.push_back(block);
    leaf = static_cast<int>(model.blocks.size()) - 1;
    leaf_implicit = false;
    return model.blocks.back();
}

// Does nothing when no leaf is open, so handlers call it freely.
void Parser::close_leaf() {
    if (leaf < 0) return;
    MarkdownBlock& block = block_at(leaf);
    if (is_verbatim(block)) finish_verbatim(*this, block);
    if (block.kind == MarkdownBlockKind::Table && block.table() >= 0) finish_table(*this, model.tables[static_cast<std::size_t>(block.table())]);
    // Needs leaf and first_block as they are, so both are reset afterwards. It may insert a block,
    // after which the reference above must not be used.
    detect_alert(*this);
    if (Container* quote = innermost(ContainerKind::Quote)) quote->first_block = false;
    leaf = -1;
    leaf_implicit = false;
}

void enter_heading(Parser& parser, const MD_BLOCK_H_DETAIL& detail) {
    parser.open_leaf(MarkdownBlockKind::Heading).level = static_cast<int>(detail.level);
}

}  // namespace markdown_parse_detail
