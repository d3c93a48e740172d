/*
 * Works out how wide each table column is and where the columns stand across the view. Widths live
 * in the layout in points, with 0 meaning not sized yet, while measuring and placing work in
 * pixels, so results are divided or multiplied by `ui_scale` between the two. `follow_font_size`
 * has to run first in a frame, since the other functions index the per-column vectors it resizes.
 * `size_columns_in_steps` then measures columns within a budget, and `place_columns` measures
 * those in view that still have no width; both record a stamp that tells later frames what has
 * been done.
 */
#include "viewer/csv/table_columns.h"

#include <algorithm>
#include <bit>
#include <string>

#include "toolkit/type_sizes.h"

namespace {

constexpr std::size_t SAMPLE_HEAD_ROWS = 64;
constexpr std::size_t SAMPLE_TAIL_ROWS = 64;
constexpr std::size_t SAMPLE_SPREAD_ROWS = 128;
constexpr float STARTING_WIDTH = 100.0f;  // points at the body size, for a column not sized yet while none is

// Measures the text as the table shows it, so a regrouped amount counts with its separators rather
// than as the raw cell.
float measured_width(CellPainter& cells, const TableMetrics& metrics, const CsvDoc& csv, std::size_t column, std::size_t row,
                     float limit, std::string& scratch) {
    return cells.measure(metrics.body, shown_cell_text(csv, row, column, scratch), limit);
}

// While rows arrive, the row counts the columns are sized again at: every count while there
// are few, then each time the count has grown by an eighth to a quarter (its top three bits
// change). The sample moves little in between, and sizing every column each frame would take
// a share of every frame while the file is read.
std::uint64_t sizing_rows(std::uint64_t rows) {
    constexpr std::uint64_t FEW = 256;
    if (rows <= FEW) return rows;
    // Keeps the top three bits: 1000 has a bit width of 10, so the low 7 bits are cleared and it
    // gives 896, as does every count from 896 to 1023.
    const int low_bits = std::bit_width(rows) - 3;
    return rows >> low_bits << low_bits;
}

}  // namespace

// Even while the table grows, odd once it is whole, so the end of the read changes the stamp even
// if the row count does not. With 1000 rows it is 2 * 897 = 1794 while growing and 2003 when
// whole. It is never 0, which marks a column without a measurement.
std::uint64_t width_stamp(const CsvDoc& csv) {
    const std::uint64_t rows = csv.row_count();
    return csv.growing() ? 2 * (sizing_rows(rows) + 1) : 2 * (rows + 1) + 1;
}

std::vector<std::size_t> width_sample_rows(std::size_t row_count) {
    std::vector<std::size_t> rows;
    if (row_count <= SAMPLE_HEAD_ROWS + SAMPLE_SPREAD_ROWS + SAMPLE_TAIL_ROWS) {
        for (std::size_t row = 0; row < row_count; ++row) rows.push_back(row);
        return rows;
    }
    for (std::size_t row = 0; row < SAMPLE_HEAD_ROWS; ++row) rows.push_back(row);
    const std::size_t middle_begin = SAMPLE_HEAD_ROWS, middle_end = row_count - SAMPLE_TAIL_ROWS;
    // Above 256 rows the step is greater than 1, so no row is taken twice. For 1000 rows the
    // middle is 64 to 935 and the step 6.8125; taking the centre of each step gives 67 first and
    // 932 last.
    const double step = static_cast<double>(middle_end - middle_begin) / SAMPLE_SPREAD_ROWS;
    for (std::size_t i = 0; i < SAMPLE_SPREAD_ROWS; ++i)
        rows.push_back(middle_begin + static_cast<std::size_t>((static_cast<double>(i) + 0.5) * step));
    for (std::size_t row = middle_end; row < row_count; ++row) rows.push_back(row);
    return rows;
}

float automatic_width(CellPainter& cells, const TableMetrics& metrics, const CsvDoc& csv, std::size_t column,
                      const WidthRows& rows, float cap) {
    const float limit = cap - 2.0f * metrics.padding;
    float widest = cells.measure(metrics.header, std::string(bounded_text(csv.header(column), false)) + " ▼", limit);
    std::string scratch;  // money cells as formatted, reused
    for (const std::size_t row : rows.sample)
        widest = std::max(widest, measured_width(cells, metrics, csv, column, row, limit, scratch));
    // If the view begins past the last row, `end` lies below the first row in view and the loop
    // does nothing.
    const std::size_t end = std::min(csv.row_count(), rows.first_in_view + rows.count_in_view);
    for (std::size_t row = rows.first_in_view; row < end; ++row)
        widest = std::max(widest, measured_width(cells, metrics, csv, column, row, limit, scratch));
    // The upper bound is raised to the minimum width because `std::clamp` needs its bounds in
    // order, and a very narrow view can make `cap` the smaller one.
    return std::clamp(widest + 2.0f * metrics.padding, metrics.min_width, std::max(cap, metrics.min_width));
}

void follow_font_size(CsvTableLayout& layout, std::size_t column_count, float font_size) {
    layout.column_widths.resize(column_count, 0.0f);
    layout.width_stamps.resize(column_count, 0);
    layout.held_widths.resize(column_count, false);
    // On the first call the stored size is still 0, so there is no ratio to scale by.
    if (layout.widths_font_size > 0.0f && layout.widths_font_size != font_size) {
        const float ratio = font_size / layout.widths_font_size;
        for (float& width : layout.column_widths) width *= ratio;
        layout.sideways.position *= ratio;
        // Scaled too, so that a border drag under way goes on from the width now shown.
        layout.resize_start_width *= ratio;
    }
    layout.widths_font_size = font_size;
}

float column_pixels(const CsvTableLayout& layout, std::size_t column, const TableMetrics& metrics, float unsized) {
    const float width = layout.column_widths[column];
    // The minimum applies in points, before scaling, so it also holds for a stored width that is
    // smaller.
    return std::max(width > 0.0f ? width : unsized, MIN_COLUMN_WIDTH) * metrics.ui_scale;
}

float unsized_width_estimate(const CsvTableLayout& layout, float font_size) {
    double sum = 0.0;
    std::size_t sized = 0;
    for (const float width : layout.column_widths) {
        if (width <= 0.0f) continue;
        sum += width;
        ++sized;
    }
    return sized > 0 ? static_cast<float>(sum / static_cast<double>(sized)) : STARTING_WIDTH * font_size / BODY_POINTS;
}



bool size_columns_in_steps(CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv, const WidthRows& rows, float cap,
                           std::size_t first_shown, std::size_t cell_budget) {
    CsvTableLayout& layout = csv.layout;
    const std::uint64_t stamp = width_stamp(csv);
    // A finished pass rests until the stamp changes. If rows arrive in the middle of a pass, it
    // runs on to the last column, and the stamp noted at its start then differs, which begins
    // another.
    if (layout.sizing_cursor >= csv.column_count) {
        if (layout.sizing_stamp == stamp) return false;
        layout.sizing_cursor = 0;  // rows have come, or the table is whole now
    }
    if (layout.sizing_cursor == 0) layout.sizing_stamp = stamp;
    const std::size_t cells_per_column = 1 + rows.sample.size() + rows.count_in_view;
    std::size_t measured = 0;
    for (; layout.sizing_cursor < csv.column_count; ++layout.sizing_cursor) {
        const std::size_t column = layout.sizing_cursor;
        if (layout.held_widths[column] || layout.width_stamps[column] == stamp) continue;
        // At least one column is measured per call, so the pass advances even if a single column
        // exceeds the budget. With 297 cells a column and a budget of 65536, a call measures 220
        // columns; the cursor stays on the next one.
        if (measured > 0 && measured + cells_per_column > cell_budget) return true;
        float& width = layout.column_widths[column];
        // The width this column counted for until now, with the same fallback and minimum as in
        // `column_pixels`, so the shift below is the change in its drawn width.
        const float before = std::max(width > 0.0f ? width : unsized_width_estimate(layout, csv.font_size), MIN_COLUMN_WIDTH);
        const float fitted = automatic_width(cells, metrics, csv, column, rows, cap) / metrics.ui_scale;
        width = width <= 0.0f || !csv.growing() ? fitted : std::max(width, fitted);
        layout.width_stamps[column] = stamp;
        measured += cells_per_column;
        // A pinned column 0 does not scroll, so its change must not move the sideways position.
        const bool left_of_view = column < first_shown && (column > 0 || !layout.first_column_pinned);
        // A column that goes from 100 to 130 points left of the view moves the position by 30,
        // which keeps the columns in view in place.
        if (left_of_view) layout.sideways.position += std::max(width, MIN_COLUMN_WIDTH) - before;
    }
    return false;
}

std::vector<ColumnSpan> place_columns(CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv, const WidthRows& rows,
                                      const ColumnsAcross& across) {
    CsvTableLayout& layout = csv.layout;
    const float cap = across.right - across.left;
    const float unsized = unsized_width_estimate(layout, csv.font_size);
    const auto pixels = [&](std::size_t column) {
        float& width = layout.column_widths[column];
        if (width <= 0.0f) {
            width = automatic_width(cells, metrics, csv, column, rows, cap) / metrics.ui_scale;
            // Stamped so that `size_columns_in_steps` does not measure the column again for the
            // same rows.
            layout.width_stamps[column] = width_stamp(csv);
        }
        return column_pixels(layout, column, metrics, unsized);
    };
    std::vector<ColumnSpan> spans;
    float scrolled_left = across.left;
    std::size_t column = 0;
    if (across.pinned && csv.column_count > 0) {
        const float width = pixels(0);
        spans.push_back(ColumnSpan{0, across.left, width, across.left, std::min(across.left + width, across.right)});
        scrolled_left += width;
        column = 1;
    }
    // The first scrolled column starts left of the pinned edge by the offset; `shown_left` below
    // cuts off what would lie under the pinned column.
    float x = scrolled_left - across.offset;
    for (; column < csv.column_count && x < across.right; ++column) {
        // Columns left of the view keep their estimate: only what shows is measured here.
        float width = column_pixels(layout, column, metrics, unsized);
        if (x + width > scrolled_left) {
            width = pixels(column);
            spans.push_back(ColumnSpan{column, x, width, std::max(x, scrolled_left), std::min(x + width, across.right)});
        }
        // Uses the measured width where there is one, so the next column starts exactly at this
        // one's right edge.
        x += width;
    }
    return spans;
}
