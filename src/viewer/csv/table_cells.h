#pragma once
// What the table shows of a cell, and the fonts and sizes it draws cells with.

#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/frame.h"
#include "viewer/csv/cell_painter.h"
#include "viewer/csv/csv_doc.h"

inline constexpr float ROW_HEIGHT_PER_POINT = 1.6f;  // row and header height, times font_size
inline constexpr float MIN_COLUMN_WIDTH = 50.0f;     // points
inline constexpr float CELL_PADDING = 4.0f;          // points, left and right inside a cell

// No cell, header or body, shows more than this many bytes of its text: far more than fits
// across any screen, and few enough that a cell of a hundred megabytes costs nothing per frame.
inline constexpr std::size_t MAX_SHOWN_BYTES = 16 * 1024;

// Pixel sizes and faces of one frame of the table.
struct TableMetrics {
    float row_height = 0.0f;  // pixels
    float padding = 0.0f;
    float min_width = 0.0f;
    float ui_scale = 1.0f;
    CellFont body;
    CellFont header;
};

TableMetrics table_metrics(const Frame& frame, const CsvDoc& csv);

// The head of `text` (or its tail, for right-aligned cells) within MAX_SHOWN_BYTES, cut at a
// character boundary.
std::string_view bounded_text(std::string_view text, bool tail);

// A body cell as the table shows it: money columns regrouped (see format_amount) into
// `scratch`, every text bounded (see bounded_text). A text cell is a view of the cell itself,
// so drawing one copies nothing.
std::string_view shown_cell_text(const CsvDoc& csv, std::size_t row, std::size_t column, std::string& scratch);

// The whole text of a cut cell as its tooltip shows it: line breaks kept, other control
// characters as spaces, ill-formed sequences as U+FFFD, and at most a few thousand bytes
// (then "…"), so a huge cell makes a tooltip that still fits on a screen.
std::string cell_tooltip_text(std::string_view cell);
