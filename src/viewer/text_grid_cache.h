#pragma once
// The text view's per-document layout: where lines start, and how they wrap at a given
// number of columns. Built by the view the first time it shows the document (or, for a long
// file, by its reader a stretch at a time, each wrap extended for the new lines) and
// rebuilt only when the column count changes (width or font size), so a frame costs the same
// at the top and the bottom of a 200 MB file.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/bit_list.h"
#include "core/character_set.h"
#include "core/offset_list.h"
#include "viewer/row_counts.h"
#include "viewer/scroll_state.h"

inline constexpr std::uint8_t CELLS_AT_MOST_LIMIT = 255;

struct TextLineIndex {
    // Byte offset of each line's first byte, plus the text's size. A line's visible part ends
    // before its "\n" (and a "\r" right before it). 32 bits a line, past 4 GiB of text too.
    OffsetList line_starts;
    // One bit per line: printable ASCII only, so a line of n bytes is n columns wide.
    BitList printable_ascii;
    // Per line, the cells it can take at most, whatever the font (CELLS_AT_MOST_LIMIT: that
    // many or more): a printable character one, a tab eight, a control character two, any
    // other character two. A line within a row's width is one row, found without a walk.
    std::vector<std::uint8_t> cells_at_most;
    // The characters the document uses, for the font's glyph set (a whole text's, noted once).
    std::unique_ptr<CharacterSet> characters;
    bool characters_noted = false;
    // Characters a text that is still being read brought since the view last noted them.
    std::vector<char32_t> unnoted;
    bool built = false;
    // The text is still being read: lines are added at the end, and the last one may go on.
    bool growing = false;
    std::uint64_t expected_lines = 0;  // a guess at the final count while growing, to size lists for
    std::size_t line_count() const { return line_starts.empty() ? 0 : line_starts.size() - 1; }
};

class CellWidths;

struct TextWrap {
    int columns = 0;                     // the key: cells per row
    const CellWidths* widths = nullptr;  // what it was laid out with: the cache's, never null once made
    RowCounts rows;  // the visual rows of each line
    // Rows break between words, so they are found by walking the line: for every line longer
    // than one checkpoint, the byte offset of each CHECKPOINT_ROWS-th row.
    struct Checkpoints {
        std::uint64_t line = 0;
        std::vector<std::uint64_t> offsets;  // offsets[k] = start of row (k + 1) * CHECKPOINT_ROWS
    };
    std::vector<Checkpoints> checkpoints;  // sorted by line
    std::uint64_t last_used = 0;
    std::uint64_t total_rows() const { return rows.total(); }
};

struct TextLayoutCache {
    TextLineIndex index;
    // How wide each character is laid out; null: Unicode's widths. Changed only through
    // set_cell_widths, which drops the wraps that point at the old one.
    std::shared_ptr<const CellWidths> widths;
    std::uint64_t widths_key = 0;  // the font set `widths` was measured from, to tell when it is stale
    std::vector<TextWrap> wraps;  // a few recent column counts, least recently used dropped
    ScrollState scroll;           // in visual rows of the wrap at scroll_columns
    int scroll_columns = 0;
    bool follow_end = false;      // End was pressed while the text grows: the view stays at its end
    std::uint64_t use_counter = 0;
};
