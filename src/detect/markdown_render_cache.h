#pragma once
// The Markdown renderer's per-document state: the block model parsed once from the source,
// the layout of those blocks at the current width and scale, and the scroll position. It
// starts empty and is filled by the Markdown view the first time it draws the document.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "detect/scroll_state.h"
#include "detect/text_layout_cache.h"

enum MarkdownStyle : std::uint8_t {
    MARKDOWN_BOLD = 1,
    MARKDOWN_ITALIC = 2,
    MARKDOWN_CODE = 4,
    MARKDOWN_STRIKE = 8,
    MARKDOWN_IMAGE = 16,  // the text is the image's alternative text; drawn as a placeholder box
};

// A piece of inline text with one style. "\n" alone is a hard line break.
struct MarkdownRun {
    std::string text;
    std::uint8_t style = 0;
    int link = -1;  // index into MarkdownModel::links
};

enum class MarkdownBlockKind : std::uint8_t { Paragraph, Heading, Code, Html, Rule, Table, AlertTitle };
enum class MarkdownAlert : std::uint8_t { None, Note, Tip, Important, Warning, Caution };

enum class MarkdownAlign : std::uint8_t { Default, Left, Centre, Right };

struct MarkdownTable {
    std::vector<MarkdownAlign> align;                      // per column, from the delimiter row
    std::vector<std::vector<std::vector<MarkdownRun>>> rows;  // rows of cells of runs; row 0 is the header
    std::size_t columns = 0;  // the delimiter row's or the widest row's cell count, counted once when parsed
};

// A leaf block with the containers around it flattened into depths, so blocks lay out and
// draw one after another.
struct MarkdownBlock {
    MarkdownBlockKind kind = MarkdownBlockKind::Paragraph;
    int level = 0;         // heading level 1-6
    int list_depth = 0;    // nesting of list items around the block
    int quote_depth = 0;   // nesting of block quotes around the block
    MarkdownAlert alert = MarkdownAlert::None;  // of the innermost alert block quote, if any
    bool tight = false;    // inside a tight list item: no gap after the block
    std::string marker;    // list marker ("•", "3.", "☐", "☑") on the item's first block
    // Paragraphs, headings and alert titles; code and HTML blocks hold their text verbatim
    // (without the final line break) in one monospace run, the only copy of it.
    std::vector<MarkdownRun> runs;
    int table = -1;                 // index into MarkdownModel::tables
};

struct MarkdownModel {
    std::vector<MarkdownBlock> blocks;
    // Link targets as written, each distinct target once however often it is used. A deque,
    // so the parser can index targets by views of them while more are added.
    std::deque<std::string> links;
    std::vector<MarkdownTable> tables;
};

// A positioned piece of text (or an image box) in the current layout, relative to its block.
struct MarkdownFragment {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::int32_t cell = -1;     // -1: the block's own runs; else row * columns + column of its table
    std::uint32_t run = 0;
    std::uint32_t begin = 0;    // bytes of the run's text
    std::uint32_t length = 0;
};

struct MarkdownBlockLayout {
    float y = 0.0f;        // top, pixels from the document's top
    float height = 0.0f;   // without the gap that follows
    float font_points = 0.0f;
    std::uint32_t first_fragment = 0;
    std::uint32_t fragment_count = 0;
    std::vector<float> column_x;  // tables: left edge of each column, then the right edge
    std::vector<float> row_y;     // tables: top of each row, then the bottom
    std::vector<std::uint32_t> row_fragment;  // tables: first fragment of each row, then the end (absolute)
};

struct MarkdownLayout {
    float width = -1.0f;
    float scale = 0.0f;
    float ui_scale = 0.0f;
    std::uint64_t font_generation = 0;
    std::vector<MarkdownBlockLayout> blocks;
    std::vector<MarkdownFragment> fragments;
    float total_height = 0.0f;
    std::uint64_t measured_characters = 0;  // characters whose advance the last layout looked up
};

struct MarkdownRenderCache {
    bool parsed = false;
    bool characters_noted = false;
    MarkdownModel model;
    MarkdownLayout layout;
    ScrollState scroll;     // in pixels of the rendered document
    std::size_t fragments_drawn = 0;  // in the last frame: what was on screen, never the whole document
    TextLayoutCache raw;    // the source view's layout and scroll
};
