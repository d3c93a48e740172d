#pragma once
// Monospace layout of a text document on a grid of cells: the line index, wrapping at a
// column count, and finding the bytes of any visual row without walking the whole text.
//
// Cells: printable characters take one cell, East Asian wide and fullwidth characters two
// (and the ambiguous-width ones the font draws wide, see CellWidths), combining marks and
// format characters none. Tabs advance to the next multiple of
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
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/byte_range.h"
#include "core/character_set.h"
#include "viewer/text_grid_cache.h"

inline constexpr int TAB_COLUMNS = 8;
inline constexpr std::uint64_t CHECKPOINT_ROWS = 64;

// C0 controls other than the tab, and DEL: drawn in caret notation ("^M") in two cells.
bool is_caret_control(char32_t c);

// The cells and break class of every character as the grid lays it out: Unicode's widths
// above, except that the ambiguous-width characters (East_Asian_Width=A: ①, ※, →, Greek,
// box drawing, ...) that the font draws wide take two cells and break like East Asian wide
// ones, as Japanese terminals lay them out. Whether a face draws them wide is the face's
// answer (FontLibrary measures it); without one, all of them are narrow. Only ambiguous
// characters of one cell can be widened, never ASCII, so a printable ASCII line stays one
// cell a byte. A document's layout holds one, made when it is first shown; its wraps share it.
class CellWidths {
public:
    CellWidths();
    explicit CellWidths(const CharacterSet& ambiguous_wide);

    // Cells of `c` when it is not a tab (0, 1 or 2).
    int of(char32_t c) const { return traits(c) & WIDTH_BITS; }
    // Width (the low two bits) and break class, packed by text_grid_layout.cpp; the BMP's as
    // a table for the loops that look up every character.
    std::uint8_t traits(char32_t c) const { return c < 0x10000 ? (*bmp_)[c] : traits_above_bmp(c); }
    const std::array<std::uint8_t, 0x10000>& bmp() const { return *bmp_; }
    std::uint8_t traits_above_bmp(char32_t c) const;

private:
    static constexpr std::uint8_t WIDTH_BITS = 0x03;

    std::shared_ptr<const std::array<std::uint8_t, 0x10000>> bmp_;
    std::vector<char32_t> wide_above_bmp_;  // sorted
};

// Unicode's widths, every ambiguous character narrow: the layout when no font was measured.
const CellWidths& unicode_cell_widths();

// Cells of `c` when it is not a tab (0, 1 or 2), by Unicode's widths.
int cell_width(char32_t c);

// What is drawn for a printable `c`: C1 controls become U+FFFD. Inline: the line index looks
// at every character above ASCII.
inline char32_t display_character(char32_t c) { return c >= 0x80 && c < 0xA0 ? char32_t{0xFFFD} : c; }

void build_line_index(std::string_view text, TextLineIndex& index);

// The visible bytes of line `line` (line break removed).
ByteRange line_bytes(std::string_view text, const TextLineIndex& index, std::uint64_t line);

// The wrap for `columns` from the cache, computed when missing, with the cache's widths.
const TextWrap& wrap_for(std::string_view text, TextLayoutCache& cache, int columns);

// Lays out the lines the index has gained since the wrap in view (at scroll_columns) was made,
// and lays its last line out again from its last checkpoint when `last_line_grew` (it went on
// in the text that came), so it is as if made over the whole index now. Other wraps are
// dropped.
void extend_wraps(std::string_view text, TextLayoutCache& cache, bool last_line_grew);

// Lays the cache's text out with `widths` from now on (null: Unicode's widths); wraps made
// with other widths are dropped.
void set_cell_widths(TextLayoutCache& cache, std::shared_ptr<const CellWidths> widths);

// Steps through the characters of one visual row, giving each its cell.
struct RowCursor {
    std::uint64_t line = 0;
    std::uint64_t row_in_line = 0;
    std::uint64_t begin = 0;  // first byte of the row
    std::uint64_t end = 0;    // one past its last byte
    const CellWidths* widths = &unicode_cell_widths();  // the wrap's
};

// The visual row `row` (0-based over the whole document); row must be below total_rows().
RowCursor locate_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, std::uint64_t row);

// The row after `row`; `row` must not be the last one.
RowCursor next_row(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, const RowCursor& row);

// Calls visit(code_point, column, cells) for each character of the row, with the widths of
// its wrap; tabs are visited with their expanded width.
template <class Visit>
void for_each_cell(std::string_view text, const RowCursor& row, Visit&& visit);

// Zero-width characters (combining marks, format characters) a row of `columns` cells holds
// at most: room for several marks on every cell, yet a row of nothing but marks still ends.
constexpr std::uint64_t max_row_zero_width(int columns) { return 4 * static_cast<std::uint64_t>(std::max(columns, 1)) + 16; }

// End of the row starting at `begin` within [begin, line_end) for `columns` cells: the start
// of the next row, after any spaces hanging at this one's end, and never after more than
// max_row_zero_width(columns) zero-width characters. Always past `begin` while
// begin < line_end.
std::uint64_t row_end(std::string_view text, std::uint64_t begin, std::uint64_t line_end, int columns,
                      const CellWidths& widths = unicode_cell_widths());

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
        const int cells = c == U'\t' ? TAB_COLUMNS - column % TAB_COLUMNS : row.widths->of(c);
        visit(c, column, cells);
        column += cells;
    }
}
