// Containers: block quotes, lists and their items, flattened into the depths and markers of
// the leaf blocks inside them; and alerts, the quotes that open with "[!NOTE]" or a kind like it.

#include <string>
#include <utility>

#include "core/ascii.h"
#include "core/texts.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

namespace {

// How many bytes of a quote's first text its alert marker takes with the spaces after it,
// and which alert the marker names; 0 when the text opens with none.
std::size_t alert_marker_length(std::string_view first, MarkdownAlert& alert) {
    static const std::pair<const char*, MarkdownAlert> KINDS[] = {{"[!NOTE]", MarkdownAlert::Note},
                                                                  {"[!TIP]", MarkdownAlert::Tip},
                                                                  {"[!IMPORTANT]", MarkdownAlert::Important},
                                                                  {"[!WARNING]", MarkdownAlert::Warning},
                                                                  {"[!CAUTION]", MarkdownAlert::Caution}};
    for (const auto& [marker, kind] : KINDS) {
        const std::size_t length = std::char_traits<char>::length(marker);
        if (!ascii_starts_with_ignoring_case(first, marker)) continue;
        // The marker must stand alone on its line.
        if (first.size() > length && first[length] != ' ' && first[length] != '\n') continue;
        std::size_t cut = length;
        while (cut < first.size() && first[cut] == ' ') ++cut;
        alert = kind;
        return cut;
    }
    return 0;
}

// The block that shows an alert's title above `block`, the quote's first, taking over the
// list marker `block` would have shown.
MarkdownBlock alert_title_block(Parser& parser, MarkdownBlock& block, MarkdownAlert alert) {
    MarkdownModel& model = parser.model;
    MarkdownBlock title;
    title.kind = MarkdownBlockKind::AlertTitle;
    title.alert = alert;
    title.quote_depth = block.quote_depth;
    title.list_depth = block.list_depth;
    title.marker = block.marker;
    title.marker_length = block.marker_length;
    block.marker_length = 0;
    title.first_run = static_cast<std::uint32_t>(model.runs.size());
    if (parser.store(alert_title(alert))) {
        MarkdownRun& run = parser.push_run(title, MARKDOWN_BOLD, -1);
        run.begin = static_cast<std::uint32_t>(model.text.size() - std::char_traits<char>::length(alert_title(alert)));
        run.length = static_cast<std::uint32_t>(model.text.size() - run.begin);
    }
    return title;
}

}  // namespace

void enter_quote(Parser& parser) {
    parser.close_leaf();
    parser.containers.push(Container{ContainerKind::Quote});
}

void enter_list(Parser& parser, const MD_BLOCK_UL_DETAIL& detail) {
    parser.close_leaf();
    Container list{ContainerKind::List};
    list.tight = detail.is_tight != 0;
    parser.containers.push(list);
}

void enter_list(Parser& parser, const MD_BLOCK_OL_DETAIL& detail) {
    parser.close_leaf();
    Container list{ContainerKind::List, true, detail.is_tight != 0, detail.start, detail.mark_delimiter};
    parser.containers.push(list);
}

// The item's marker goes on its first leaf block.
void enter_item(Parser& parser, const MD_BLOCK_LI_DETAIL& detail) {
    parser.close_leaf();
    Container* list = parser.innermost(ContainerKind::List);
    if (detail.is_task) {
        parser.pending_marker = detail.task_mark == ' ' ? MARKDOWN_TASK_OPEN : MARKDOWN_TASK_DONE;
    } else if (list != nullptr && list->ordered) {
        parser.pending_marker = std::to_string(list->next_number++) + list->delimiter;
    } else {
        static const char* const BULLETS[] = {MARKDOWN_BULLET, MARKDOWN_NESTED_BULLET, MARKDOWN_DEEP_BULLET};
        const int lists = parser.containers.depth(ContainerKind::List);
        parser.pending_marker = BULLETS[lists > 0 ? (lists - 1) % 3 : 0];
    }
    parser.containers.push(Container{ContainerKind::Item});
}

// Quotes, lists and items. What follows a list stands apart from it as from a paragraph,
// unless the list is nested in a tight list's item: its last block then takes that list's
// small gap (as GitHub spaces lists).
void leave_container(Parser& parser, MD_BLOCKTYPE type) {
    parser.close_leaf();
    if (type == MD_BLOCK_LI && !parser.pending_marker.empty()) {
        parser.open_leaf(MarkdownBlockKind::Paragraph);  // an empty item still shows its marker
        parser.close_leaf();
    }
    parser.containers.pop();
    if ((type == MD_BLOCK_UL || type == MD_BLOCK_OL) && !parser.model.blocks.empty()) {
        const Container* outer = parser.innermost(ContainerKind::List);
        const bool outer_tight = outer != nullptr && outer->tight && parser.containers.depth(ContainerKind::Item) > 0;
        parser.model.blocks.back().tight = outer_tight ? 1 : 0;
    }
}

// A quote whose first paragraph starts with "[!NOTE]" (or another kind) is an alert: the
// marker becomes a title block, and every block of the quote takes the alert's colour.
void detect_alert(Parser& parser) {
    Container* quote = parser.innermost(ContainerKind::Quote);
    if (quote == nullptr || !quote->first_block || parser.leaf < 0) return;
    MarkdownModel& model = parser.model;
    MarkdownBlock& block = parser.block_at(parser.leaf);
    if (block.kind != MarkdownBlockKind::Paragraph || block.run_count == 0 || model.runs[block.first_run].style != 0) return;
    MarkdownRun& first_run = model.runs[block.first_run];
    MarkdownAlert alert = MarkdownAlert::None;
    const std::size_t cut = alert_marker_length(model.run_text(first_run), alert);
    if (cut == 0) return;
    first_run.begin += static_cast<std::uint32_t>(cut);
    first_run.length -= static_cast<std::uint32_t>(cut);
    // Emptied runs are skipped, not erased: the block's range just starts later.
    const auto skip_first = [&](bool when) {
        if (!when) return;
        ++block.first_run;
        --block.run_count;
    };
    skip_first(first_run.length == 0);
    skip_first(block.run_count > 0 && model.run_text(model.runs[block.first_run]) == "\n");
    quote->alert = alert;
    block.alert = alert;
    const MarkdownBlock title = alert_title_block(parser, block, alert);
    const auto at = model.blocks.begin() + parser.leaf;
    if (block.run_count == 0) {
        *at = title;
    } else {
        model.blocks.insert(at, title);
        ++parser.leaf;
    }
}

}  // namespace markdown_parse_detail

const char* alert_title(MarkdownAlert alert) {
    switch (alert) {
        case MarkdownAlert::Note: return "Note";
        case MarkdownAlert::Tip: return "Tip";
        case MarkdownAlert::Important: return "Important";
        case MarkdownAlert::Warning: return "Warning";
        case MarkdownAlert::Caution: return "Caution";
        case MarkdownAlert::None: break;
    }
    return "";
}
