#pragma once
// What md4c's callbacks build while one document is parsed, shared by the block handlers of
// each kind (markdown_parse_*.cpp). Private to the Markdown folder: the rest of the program
// sees only markdown_parse.h.

#include <md4c.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "viewer/markdown/markdown_long_targets.h"
#include "viewer/markdown/markdown_render_cache.h"

namespace markdown_parse_detail {

enum class ContainerKind { Quote, List, Item };

struct Container {
    ContainerKind kind;
    bool ordered = false;
    bool tight = false;
    unsigned next_number = 1;
    char delimiter = '.';
    MarkdownAlert alert = MarkdownAlert::None;
    bool first_block = true;  // quotes: no leaf block finished inside yet
};

// The open containers, innermost last. Depths and the innermost quote and list are kept as
// containers open and close, so a document nested a hundred thousand deep costs no walk of the
// stack per block.
class ContainerStack {
public:
    void push(const Container& container) {
        Level level{container, depths_, innermost_};
        const auto index = static_cast<int>(levels_.size());
        if (container.kind == ContainerKind::Quote) innermost_[0] = index;
        if (container.kind == ContainerKind::List) innermost_[1] = index;
        ++depths_[static_cast<std::size_t>(container.kind)];
        levels_.push_back(level);
    }
    void pop() {
        if (levels_.empty()) return;
        depths_ = levels_.back().outer_depths;
        innermost_ = levels_.back().outer_innermost;
        levels_.pop_back();
    }
    int depth(ContainerKind kind) const { return depths_[static_cast<std::size_t>(kind)]; }
    Container* innermost(ContainerKind kind) {
        const int index = kind == ContainerKind::Quote ? innermost_[0] : kind == ContainerKind::List ? innermost_[1] : -1;
        return index >= 0 ? &levels_[static_cast<std::size_t>(index)].container : nullptr;
    }

private:
    struct Level {
        Container container;
        std::array<int, 3> outer_depths;     // as they were before this level opened
        std::array<int, 2> outer_innermost;
    };
    std::vector<Level> levels_;
    std::array<int, 3> depths_{};           // per ContainerKind
    std::array<int, 2> innermost_{-1, -1};  // index of the innermost quote and list, or -1
};

// Runs and markers address the model's text in 32 bits.
constexpr std::size_t TEXT_LIMIT = 0xFFFFFFFFu;
// Runs hold a link index in 24 bits; links past that many show as plain text.
constexpr std::size_t LINK_LIMIT = (std::size_t{1} << 23) - 1;

struct Parser {
    // What md4c parses, and the source as written, of the same length: the two differ only where
    // long targets stand in or marks are plain (markdown_mark_bounds.h), and text and targets
    // are taken from the second.
    std::string_view source;
    std::string_view written;
    MarkdownModel model;
    ContainerStack containers;
    std::vector<std::uint8_t> styles{0};
    std::vector<int> links{-1};
    // Targets already stored: by where they stand in the source (md4c hands a reference's
    // target from the definition each time it is used), else by their text.
    std::unordered_map<std::uint64_t, int> link_at;
    std::unordered_map<std::string_view, int> link_text;
    // Long reference targets md4c sees as short stand-ins (see with_stand_ins): where each
    // stands in `source`, and the target it stands for. Text from any of those places means a
    // stand-in was not a target after all; the document is then parsed as written.
    const std::vector<StandIn>* stand_ins = nullptr;
    bool stand_in_seen = false;
    int leaf = -1;  // index of the block being filled, or -1
    bool leaf_implicit = false;  // a tight list item's text, which md4c gives without a paragraph
    std::string pending_marker;
    int row = -1, cell = -1;
    // Image spans open around the text being read (an image's text may hold more images): all
    // their text goes to the outermost image's one run, when it has one.
    int image_depth = 0;
    bool image_run_open = false;
    std::unordered_map<int, std::int32_t> picture_of_link;  // picture index of each image source, by link index

    Container* innermost(ContainerKind kind) { return containers.innermost(kind); }

    // The stand-in whose place overlaps `text`, if any.
    const StandIn* stand_in_at(std::string_view text) const {
        return stand_ins != nullptr ? stand_in_overlapping(*stand_ins, source, text) : nullptr;
    }

    // `piece` as written, when md4c handed it from the copy it parses.
    std::string_view as_written(std::string_view piece) const {
        if (piece.data() < source.data() || piece.data() + piece.size() > source.data() + source.size()) return piece;
        return written.substr(static_cast<std::size_t>(piece.data() - source.data()), piece.size());
    }

    // A link target stored once, however many links use it.
    int intern_link(const MD_ATTRIBUTE& href);

    // Starts the run of an image whose source is `src`; the text that follows until the image
    // span closes is its alternative text.
    void open_image(const MD_ATTRIBUTE& src);

    // Adds text to the model's text; false when it would not fit in 32-bit offsets.
    bool store(std::string_view text) {
        if (text.size() > TEXT_LIMIT - model.text.size()) return false;
        model.text.append(text);
        return true;
    }

    MarkdownBlock& block_at(int index) { return model.blocks[static_cast<std::size_t>(index)]; }

    MarkdownBlock& open_leaf(MarkdownBlockKind kind);
    void close_leaf();

    // A new run at the end of the text, empty; for a block's own runs, counted in the block.
    MarkdownRun& push_run(MarkdownBlock& block, std::uint8_t style, int link);

    // The block text goes to, opening a paragraph for text outside any; nullptr for table text
    // outside a cell.
    MarkdownBlock* text_block();

    // The style every run of the block (or table cell) being filled has: headings and header
    // cells are bold.
    std::uint8_t block_style(const MarkdownBlock& block) const;

    // Whether the block (or table cell) being filled has a run yet: its runs are the last ones.
    bool has_run(const MarkdownBlock& block) const;

    void append(std::string_view text);
    void hard_break();
};

// Code and HTML blocks: their text kept verbatim in one monospace run.
inline bool is_verbatim(const MarkdownBlock& block) {
    return block.kind == MarkdownBlockKind::Code || block.kind == MarkdownBlockKind::Html;
}
void append_verbatim(Parser& parser, MarkdownBlock& block, std::string_view text);
void finish_verbatim(Parser& parser, MarkdownBlock& block);

// Headings, paragraphs and rules.
void enter_heading(Parser& parser, const MD_BLOCK_H_DETAIL& detail);

// Quotes, lists and their items, and the alerts quotes may turn into.
void enter_quote(Parser& parser);
void enter_list(Parser& parser, const MD_BLOCK_UL_DETAIL& detail);
void enter_list(Parser& parser, const MD_BLOCK_OL_DETAIL& detail);
void enter_item(Parser& parser, const MD_BLOCK_LI_DETAIL& detail);
void leave_container(Parser& parser, MD_BLOCKTYPE type);
void detect_alert(Parser& parser);

// Tables: rows of cells whose runs follow one another in the model's runs.
void enter_table(Parser& parser);
void enter_row(Parser& parser);
void enter_cell(Parser& parser, const MD_BLOCK_TD_DETAIL& detail);
void leave_cell(Parser& parser);
void leave_row(Parser& parser);
void leave_table(Parser& parser);
void finish_table(Parser& parser, MarkdownTable& table);

// md4c's callbacks for inline content: emphasis, code spans, links and images, and text.
int enter_span(MD_SPANTYPE type, void* detail, void* user);
int leave_span(MD_SPANTYPE type, void* detail, void* user);
int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user);

}  // namespace markdown_parse_detail
