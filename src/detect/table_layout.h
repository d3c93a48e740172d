#pragma once
// What the CSV table keeps between frames besides the document's own view state: column
// widths and the scroll position (the table is drawn by our own grid, see table_view.cpp).

#include <cstddef>
#include <vector>

struct CsvTableLayout {
    std::vector<float> column_widths;  // points; 0 until the column is first shown and sized to its contents
    double scroll_row = 0.0;           // rows above the body's top edge (fractional: a row may be cut)

    // Drags in progress: the width or scroll position and the pointer when they began.
    float resize_start_width = 0.0f;
    float resize_start_pointer = 0.0f;
    double scroll_drag_start_row = 0.0;
    float scroll_drag_start_pointer = 0.0f;

    // What the last frame showed.
    std::size_t first_shown_row = 0;
    std::size_t shown_row_count = 0;
    std::size_t shown_column_count = 0;
    float last_row_bottom = 0.0f;  // pixels below the body's top edge
    float body_height = 0.0f;      // pixels
};
