/*
 * Prepares what the table draws: pixel metrics for the current font size, and cell text of bounded
 * length. Text cells stay views of the arena, while money cells are regrouped into the caller's
 * scratch string. Tooltips take a separate path with its own byte limit.
 */
#include "viewer/csv/table_cells.h"

#include "core/utf8.h"
#include "toolkit/font_library.h"
#include "viewer/csv/cell_text.h"

namespace {

constexpr std::size_t MAX_TOOLTIP_BYTES = 2000;

}  // namespace

TableMetrics table_metrics(const Frame& frame, const CsvDoc& csv) {
    TableMetrics metrics;
    metrics.row_height = frame.px(ROW_HEIGHT_PER_POINT * csv.font_size);
    metrics.padding = frame.px(CELL_PADDING);
    metrics.min_width = frame.px(MIN_COLUMN_WIDTH);
    metrics.ui_scale = frame.ui_scale;
    metrics.body = CellFont{frame.fonts.get(FontFace::Proportional, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    metrics.header = CellFont{frame.fonts.get(FontFace::ProportionalBold, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    return metrics;
}

std::string_view bounded_text(std::string_view text, bool tail) {
    if (text.size() <= MAX_SHOWN_BYTES) return text;
    const auto is_continuation = [&](std::size_t i) { return utf8::is_continuation(text[i]); };
    if (tail) {
        // Moving forward past continuation bytes drops a split character and keeps the tail within
        // the limit.
        std::size_t begin = text.size() - MAX_SHOWN_BYTES;
        while (begin < text.size() && is_continuation(begin)) ++begin;
        return text.substr(begin);
    }
    // Byte `end` is the first one left out: if a three-byte character starts at 16383, `end` steps
    // back from 16384 to 16383 and drops it whole.
    std::size_t end = MAX_SHOWN_BYTES;
    while (end > 0 && is_continuation(end)) --end;
    return text.substr(0, end);
}

std::string_view shown_cell_text(const CsvDoc& csv, std::size_t row, std::size_t column, std::string& scratch) {
    const std::string_view cell = csv.cell(row, column);
    if (!csv.amount_columns[column]) return bounded_text(cell, false);
    // Cells too long to be shown whole skip the regrouping: nothing of that length reads as
    // an amount in a useful way, and formatting would copy it every frame.
    if (cell.size() > MAX_SHOWN_BYTES) return bounded_text(utf8::trim_white_space(cell), true);
    // The returned view points into `scratch`, so it holds only until the caller changes that
    // string.
    scratch = format_amount(cell);
    return scratch;
}

std::string cell_tooltip_text(std::string_view cell) {
    std::string text;
    std::size_t pos = 0;
    // The limit is checked before each character, so the text can pass it by a few bytes.
    while (pos < cell.size() && text.size() < MAX_TOOLTIP_BYTES) {
        const char32_t c = utf8::decode_next(cell, pos);
        if (c == U'\r' && pos < cell.size() && cell[pos] == '\n') continue;  // CRLF: one break
        if (c == U'\n' || c == U'\r') text += '\n';
        else if (c < 0x20 || c == 0x7F) text += ' ';
        else utf8::append(text, c);
    }
    if (pos < cell.size()) text += "…";
    return text;
}
