#pragma once
// What the CSV table keeps between frames besides the document's own view state: column
// widths and the scroll position (the table is drawn by our own grid, see table_grid.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/scroll_state.h"

// A cell of the table as shown: `row` counts shown rows from the first below the header;
// no row: the header.
struct TableCellRef {
    std::optional<std::size_t> row;
    std::size_t column = 0;
    bool operator==(const TableCellRef&) const = default;
};

struct CsvTableLayout {
    // Points at `widths_font_size`; 0 until the column is sized to its contents. Zooming
    // scales them, so the columns keep their share of the text.
    std::vector<float> column_widths;
    float widths_font_size = 0.0f;   // 0: nothing sized yet
    std::size_t sizing_cursor = 0;   // columns before it have been looked at by the background sizing
    // What the rows were when each column was last sized (see width_stamp; 0: never), and when
    // the background sizing last began to go over the columns: while a file is read, rows
    // arrive and the columns are looked at again.
    std::vector<std::uint64_t> width_stamps;
    std::uint64_t sizing_stamp = 0;
    std::vector<bool> held_widths;   // per column: set by the user, never sized again

    ScrollState scroll;    // in rows above the body's top edge (fractional: a row may be cut)
    ScrollState sideways;  // in points (at widths_font_size) of the scrolled columns left of the view

    // A column border drag in progress: the width and the pointer when it began.
    float resize_start_width = 0.0f;
    float resize_start_pointer = 0.0f;

    // A cell whose text is cut, under the pointer since `hovered_since` (the frame clock):
    // its whole text shows in a tooltip once the pointer has rested there a moment.
    std::optional<TableCellRef> hovered_cut_cell;
    double hovered_since = 0.0;

    // What the last frame showed.
    std::size_t first_shown_row = 0;
    std::size_t shown_row_count = 0;
    bool first_column_pinned = false;  // column 0 stays at the left while the others scroll under it
    std::size_t first_shown_column = 0;  // the leftmost scrolled column in view (the pinned one aside)
    std::size_t shown_column_count = 0;  // columns at least partly in view, the pinned one included
    float last_row_bottom = 0.0f;  // pixels below the body's top edge
    float body_height = 0.0f;      // pixels
    float columns_right = 0.0f;    // pixels, screen: where the last column ends (may be far past the view)
};
