#pragma once
// The table's columns across the view: their widths, sized to their contents from rows
// spread over the whole file, and where each one is this frame when the table scrolls
// sideways (column 0 may stay pinned at the left).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

#include "viewer/csv/cell_painter.h"
#include "viewer/csv/csv_doc.h"
#include "viewer/csv/table_cells.h"

// Rows whose cells decide a column's starting width, in shown order: the first and the last
// rows and rows spread evenly between them, so a sort or the end of a million rows does not
// meet wider values than the width was made for. At most a few hundred.
std::vector<std::size_t> width_sample_rows(std::size_t row_count);

// The rows a column is sized from this frame: the sample and the rows in view.
struct WidthRows {
    std::span<const std::size_t> sample;
    std::size_t first_in_view = 0;
    std::size_t count_in_view = 0;
};

// A column's width in pixels from its header (with room for the sort arrow) and `rows`: at
// least the minimum width, at most `cap` (a column wider than the view starts at the view's
// width; a border drag still widens it).
float automatic_width(CellPainter& cells, const TableMetrics& metrics, const CsvDoc& csv, std::size_t column,
                      const WidthRows& rows, float cap);

// Scales the widths and the sideways position to a new font size (zooming keeps the columns
// in step with their text), and starts the widths at the first frame.
void follow_font_size(CsvTableLayout& layout, std::size_t column_count, float font_size);

// A column's width in pixels as drawn; a column not sized yet counts as `unsized` points.
float column_pixels(const CsvTableLayout& layout, std::size_t column, const TableMetrics& metrics, float unsized);

// The width in points that a column not sized yet is taken to have: the mean of the sized
// ones, or a plain starting width while there are none.
float unsized_width_estimate(const CsvTableLayout& layout, float font_size);

// What a column's width was measured from: the row count and whether the table was whole.
// A column sized while the file is read grows with the rows that arrive (it never narrows
// while they do, so the view holds still) and is sized once more, as from the whole table,
// when the read ends: the widths are then those a whole table would have had from the start.
std::uint64_t width_stamp(const CsvDoc& csv);

// Sizes columns not yet sized, or sized before the rows now there, from the left, until about
// `cell_budget` cells have been measured; columns left of `first_shown` move the sideways
// position with their change, so the view stays where it is. Returns whether some are still
// to be sized.
bool size_columns_in_steps(CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv, const WidthRows& rows, float cap,
                           std::size_t first_shown, std::size_t cell_budget);

struct ColumnSpan {
    std::size_t column = 0;
    float left = 0.0f;  // pixels, screen: the column's left edge (may be left of what shows)
    float width = 0.0f;
    float shown_left = 0.0f;  // pixels, screen: the part of the column that shows
    float shown_right = 0.0f;
    bool border_hovered = false;  // its right border's resize handle
    bool border_held = false;
    ImGuiCol header_colour = ImGuiCol_COUNT;  // the header cell's hover or press colour; COUNT: none
};

// The columns' area across, in screen pixels, this frame.
struct ColumnsAcross {
    float left = 0.0f;
    float right = 0.0f;         // the vertical scroll bar, when there is one, is right of this
    bool pinned = false;        // column 0 stays at `left`; the others scroll right of it
    float offset = 0.0f;        // pixels the scrolled columns are moved left
};

// The columns that show at least partly, left to right (the pinned one first), sizing each
// that had no width yet as it comes into view.
std::vector<ColumnSpan> place_columns(CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv, const WidthRows& rows,
                                      const ColumnsAcross& across);
