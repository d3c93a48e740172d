#pragma once
// What the CSV table keeps between frames besides the document's own view state: column
// widths and the scroll position (the table is drawn by our own grid, see table_grid.cpp).

#include <cstddef>
#include <vector>

#include "viewer/scroll_state.h"

struct CsvTableLayout {
    std::vector<float> column_widths;  // points; 0 until the column is first shown and sized to its contents
    ScrollState scroll;                // in rows above the body's top edge (fractional: a row may be cut)

    // A column border drag in progress: the width and the pointer when it began.
    float resize_start_width = 0.0f;
    float resize_start_pointer = 0.0f;

    // What the last frame showed.
    std::size_t first_shown_row = 0;
    std::size_t shown_row_count = 0;
    std::size_t shown_column_count = 0;
    float last_row_bottom = 0.0f;  // pixels below the body's top edge
    float body_height = 0.0f;      // pixels
};
