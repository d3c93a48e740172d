#pragma once
// A selection in the rendered Markdown document, and the text Ctrl+C copies of it.

#include <cstdint>
#include <string>

#include "viewer/markdown/markdown_render_cache.h"

// Bytes [begin(), end()) of MarkdownModel::text: from where it was started (anchor) to where
// it was taken (focus), which Shift+click moves.
struct MarkdownSelection {
    std::uint32_t anchor = 0;
    std::uint32_t focus = 0;
    std::uint32_t begin() const { return anchor < focus ? anchor : focus; }
    std::uint32_t end() const { return anchor < focus ? focus : anchor; }
    bool empty() const { return anchor == focus; }
};

// The selected text as the document shows it: blocks on lines of their own, a table's cells
// separated by tabs and its rows by line ends; list markers and pictures are not text.
std::string markdown_selected_text(const MarkdownModel& model, const MarkdownSelection& selection);

// The text of every block: what Ctrl+A selects.
MarkdownSelection markdown_whole_selection(const MarkdownModel& model);

// Block `index`'s own text (a table: all its cells): what a triple click selects.
MarkdownSelection markdown_block_selection(const MarkdownModel& model, std::size_t index);
