#pragma once
// The Markdown renderer's per-document state: the block model parsed once from the source,
// the layout of those blocks at the current width and scale, and the scroll position. It
// starts empty and is filled by the Markdown view the first time it draws the document.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/scroll_state.h"
#include "viewer/text_grid_cache.h"

enum MarkdownStyle : std::uint8_t {
    MARKDOWN_BOLD = 1,
    MARKDOWN_ITALIC = 2,
    MARKDOWN_CODE = 4,
    MARKDOWN_STRIKE = 8,
    MARKDOWN_IMAGE = 16,  // the run is an image reference; its text is the alternative text
};

// A piece of inline text with one style: bytes [begin, begin + length) of MarkdownModel::text.
// "\n" alone is a hard line break. Twelve bytes, as a document may hold millions of them.
struct MarkdownRun {
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
    std::int32_t link : 24 = -1;  // index into MarkdownModel::links
    // A bit-field of the same width as `link`, so that compilers laying bit-fields out the
    // Microsoft way (MinGW) share one 32-bit unit too.
    std::uint32_t style : 8 = 0;
};
static_assert(sizeof(MarkdownRun) == 12);

enum class MarkdownBlockKind : std::uint8_t { Paragraph, Heading, Code, Html, Rule, Table, AlertTitle };
enum class MarkdownAlert : std::uint8_t { None, Note, Tip, Important, Warning, Caution };

enum class MarkdownAlign : std::uint8_t { Default, Left, Centre, Right };

// Cells keep their runs in MarkdownModel::runs like any block, one after another, so a cell is
// only where its runs start. Header cells' runs are bold.
struct MarkdownTable {
    std::vector<MarkdownAlign> align;      // per column, from the delimiter row
    std::vector<std::uint32_t> cell_runs;  // first run of each cell, row by row, then the end of the last cell's runs
    std::vector<std::uint32_t> row_cells;  // first cell of each row, then the cell count; row 0 is the header
    std::size_t columns = 0;  // the delimiter row's or the widest row's cell count, counted once when parsed

    std::size_t row_count() const { return row_cells.empty() ? 0 : row_cells.size() - 1; }
    std::size_t cell_count(std::size_t row) const { return row_cells[row + 1] - row_cells[row]; }
};

// A leaf block with the containers around it flattened into depths, so blocks lay out and
// draw one after another. Small and flat: a document may be millions of one-letter paragraphs.
struct MarkdownBlock {
    // Paragraphs, headings (whose runs are all bold) and alert titles; code and HTML blocks hold
    // their text verbatim (without the final line break) in one monospace run. Tables have none
    // (their cells hold them): for them `first_run` is the table's index in MarkdownModel::tables.
    std::uint32_t first_run = 0;
    std::uint32_t run_count = 0;
    std::uint32_t list_depth = 0;   // nesting of list items around the block
    std::uint32_t quote_depth = 0;  // nesting of block quotes around the block
    std::uint32_t marker = 0;       // list marker ("•", "3.", "☐", "☑") on the item's first block: bytes of MarkdownModel::text
    MarkdownBlockKind kind = MarkdownBlockKind::Paragraph;
    std::uint8_t level = 0;         // heading level 1-6
    MarkdownAlert alert = MarkdownAlert::None;  // of the innermost alert block quote, if any
    std::uint8_t marker_length : 7 = 0;
    // Inside a tight list and followed by more of it: a small gap after the block. The last
    // block of a list takes the gap of what holds the list (a paragraph's, at the top level).
    std::uint8_t tight : 1 = 0;

    // Index into MarkdownModel::tables, or -1.
    std::int32_t table() const { return kind == MarkdownBlockKind::Table ? static_cast<std::int32_t>(first_run) : -1; }
};
static_assert(sizeof(MarkdownBlock) == 24);

// An image reference: the one run that holds its alternative text (all of it, however it was
// styled: an image is one box), and the picture it shows.
struct MarkdownImage {
    std::uint32_t run = 0;
    std::int32_t picture = -1;  // index into MarkdownModel::picture_sources; -1 when none was stored
};

struct MarkdownModel {
    std::vector<MarkdownBlock> blocks;
    std::vector<MarkdownRun> runs;  // every block's and cell's, in document order
    std::string text;               // the text of every run and marker, each once
    // Link targets as written, each distinct target once however often it is used. A deque,
    // so the parser can index targets by views of them while more are added.
    std::deque<std::string> links;
    std::vector<MarkdownTable> tables;
    std::vector<MarkdownImage> images;            // in run order
    std::vector<std::uint32_t> picture_sources;   // each distinct image source once: its index into `links`

    // The image whose run is `run`, or null.
    const MarkdownImage* image_at(std::uint32_t run) const {
        const auto found = std::lower_bound(images.begin(), images.end(), run,
                                            [](const MarkdownImage& image, std::uint32_t r) { return image.run < r; });
        return found != images.end() && found->run == run ? &*found : nullptr;
    }
    std::string_view run_text(const MarkdownRun& run) const { return std::string_view(text).substr(run.begin, run.length); }
    std::string_view marker(const MarkdownBlock& block) const {
        return std::string_view(text).substr(block.marker, block.marker_length);
    }
    // Bytes held, counting what vectors reserve.
    std::size_t memory_bytes() const;
};

// `begin` of a fragment that is a picture (or the placeholder of one).
inline constexpr std::uint32_t MARKDOWN_PICTURE_FRAGMENT = 0xFFFFFFFFu;

// A positioned piece of text (or a picture) in the current layout, relative to its block. Text
// is as tall as its block's lines; a row that holds a taller picture is as tall as the picture,
// and everything on a row stands on the row's bottom (as text stands on a line with an image
// in a browser), so the fragments of a row end at one height.
struct MarkdownFragment {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    std::uint32_t run = 0;      // index into MarkdownModel::runs
    std::uint32_t begin = 0;    // bytes of the run's text; MARKDOWN_PICTURE_FRAGMENT for a picture
    std::uint32_t length = 0;   // bytes; for a picture, its height in pixels (the whole run is its text)

    bool is_picture() const { return begin == MARKDOWN_PICTURE_FRAGMENT; }
    float height(float line_height) const { return is_picture() ? static_cast<float>(length) : line_height; }
};

// Where a block goes; its fragments run up to the next block's first.
struct MarkdownBlockLayout {
    float y = 0.0f;        // top, pixels from the document's top
    float height = 0.0f;   // without the gap that follows
    std::uint32_t first_fragment = 0;
};

struct MarkdownTableLayout {
    std::vector<float> column_x;  // left edge of each column, then the right edge
    std::vector<float> row_y;     // top of each row, then the bottom
    std::vector<std::uint32_t> row_fragment;  // first fragment of each row, then the end (absolute)
};

struct MarkdownLayout {
    float width = -1.0f;
    float scale = 0.0f;
    float ui_scale = 0.0f;
    std::uint64_t font_generation = 0;
    std::vector<MarkdownBlockLayout> blocks;
    std::vector<MarkdownFragment> fragments;
    std::vector<MarkdownTableLayout> tables;  // per MarkdownModel::tables
    float line_heights[7] = {};               // body text, then headings of level 1-6
    float total_height = 0.0f;
    std::uint64_t pictures_generation = 0;  // of the picture sizes it was laid out with
    std::uint64_t measured_characters = 0;  // characters whose advance the last layout looked up

    // Bytes held, counting what vectors reserve.
    std::size_t memory_bytes() const;
};

template <typename T>
std::size_t markdown_vector_bytes(const std::vector<T>& items) {
    return items.capacity() * sizeof(T);
}

inline std::size_t MarkdownModel::memory_bytes() const {
    std::size_t bytes = markdown_vector_bytes(blocks) + markdown_vector_bytes(runs) + text.capacity() + markdown_vector_bytes(tables) +
                        markdown_vector_bytes(images) + markdown_vector_bytes(picture_sources);
    for (const std::string& link : links) bytes += sizeof link + link.capacity();
    for (const MarkdownTable& table : tables)
        bytes += markdown_vector_bytes(table.align) + markdown_vector_bytes(table.cell_runs) + markdown_vector_bytes(table.row_cells);
    return bytes;
}

inline std::size_t MarkdownLayout::memory_bytes() const {
    std::size_t bytes = markdown_vector_bytes(blocks) + markdown_vector_bytes(fragments) + markdown_vector_bytes(tables);
    for (const MarkdownTableLayout& table : tables)
        bytes += markdown_vector_bytes(table.column_x) + markdown_vector_bytes(table.row_y) + markdown_vector_bytes(table.row_fragment);
    return bytes;
}

struct MarkdownRenderCache {
    bool parsed = false;
    bool characters_noted = false;
    MarkdownModel model;
    MarkdownLayout layout;
    ScrollState scroll;     // in pixels of the rendered document
    std::size_t fragments_drawn = 0;  // in the last frame: what was on screen, never the whole document
    TextLayoutCache raw;    // the source view's layout and scroll
};
