#pragma once
// Monospace layout of a text document on a grid of cells: the line index, wrapping at a
// column count, and finding the bytes of any visual row without walking the whole text.
//
// Cells: printable characters take one cell, East Asian wide and fullwidth characters two,
// combining marks and format characters none. Tabs advance to the next multiple of
// TAB_COLUMNS cells of the visual row. Control characters are drawn in caret notation in two
// cells (^@ for NUL, ^M for a lone CR, ^? for DEL), so they are visible, never nothing; the
// installed fonts have no control pictures.
//
// Rows break between words: after a run of spaces or tabs (which hang past the row's end,
// up to a second row's width, instead of starting the next row), after a hyphen inside a word (not before a digit, so
// dates and numbers stay whole), after dashes, and before and after East Asian wide
// characters, but never before closing punctuation or after opening brackets. Only a word
// longer than the row is broken between two characters. The rules look at the previous
// character alone, so each row is laid out from its own start. Every row is bounded in
// characters: hanging spaces stop at a second row's width and zero-width characters at
// max_row_zero_width, so a line of nothing but combining marks still wraps.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "viewer/text_grid_cache.h"

inline constexpr int TAB_COLUMNS = 8;
inline constexpr std::uint64_t CHECKPOINT_ROWS = 64;

// C0 controls other than the tab, and DEL: drawn in caret notation ("^M") in two cells.
bool is_caret_control(char32_t c);
// Cells of `c` when it is not a tab (0, 1 or 2).
int cell_width(char32_t c);

// What is drawn for a printable `c`: C1 controls become U+FFFD.
char32_t display_character(char32_t c);

void build_line_index(std::string_view text, TextLineIndex& index);

// The visible bytes of line `line` (line break removed).
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
ByteRange line_bytes(std::string_view text, const TextLineIndex& index, std::uint64_t line);

// The wrap for `columns` from the cache, computed when missing.
const TextWrap& wrap_for(std::string_view text, TextLayoutCache& cache, int columns);

// Steps through the characters of one visual row, giving each its cell.
struct RowCursor {
    std::uint64_t line = 0;
    std::uint64_t row_in_line = 0;
    std::uint64_t begin = 0;  // first byte of the row
    std::uint64_t end = 0;    // one past its last byte
};

// The visual row `row` (0-based over the whole document); row must be below total_rows().
RowCursor locate_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, std::uint64_t row);

// The row after `row`; `row` must not be the last one.
RowCursor next_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, const RowCursor& row);

// Calls visit(code_point, column, cells) for each character of the row; tabs are visited
// with their expanded width.
template <class Visit>
void for_each_cell(std::string_view text, const RowCursor& row, Visit&& visit);

// Zero-width characters (combining marks, format characters) a row of `columns` cells holds
// at most: room for several marks on every cell, yet a row of nothing but marks still ends.
constexpr std::uint64_t max_row_zero_width(int columns) { return 4 * static_cast<std::uint64_t>(std::max(columns, 1)) + 16; }

// End of the row starting at `begin` within [begin, line_end) for `columns` cells: the start
// of the next row, after any spaces hanging at this one's end, and never after more than
// max_row_zero_width(columns) zero-width characters. Always past `begin` while
// begin < line_end.
std::uint64_t row_end(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns);

// ---------------------------------------------------------------------------------------

namespace text_layout_detail {
char32_t next_code_point(std::string_view text, std::uint64_t& pos);
// row_end for a line of printable ASCII only, without decoding; the same result.
std::uint64_t row_end_printable_ascii(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns);
}

template <class Visit>
void for_each_cell(std::string_view text, const RowCursor& row, Visit&& visit) {
    int column = 0;
    std::uint64_t pos = row.begin;
    while (pos < row.end) {
        const char32_t c = text_layout_detail::next_code_point(text, pos);
        const int cells = c == U'\t' ? TAB_COLUMNS - column % TAB_COLUMNS : cell_width(c);
        visit(c, column, cells);
        column += cells;
    }
}
