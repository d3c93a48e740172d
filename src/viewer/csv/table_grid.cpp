#include "viewer/csv/table_grid.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/utf8.h"
#include "toolkit/font_library.h"
#include "viewer/csv/cell_painter.h"
#include "viewer/csv/cell_text.h"
#include "viewer/scroll_area.h"

namespace {

constexpr float RESIZE_HANDLE_HALF_WIDTH = 4.0f;  // points either side of a column border
constexpr float MIN_SCROLLED_BODY = 200.0f;       // points: the body's least height while its rows overflow it

// No cell, header or body, shows more than this many bytes of its text: far more than fits
// across any screen, and few enough that a cell of a hundred megabytes costs nothing per frame.
constexpr std::size_t MAX_SHOWN_BYTES = 16 * 1024;

// The head of `text` (or its tail, for right-aligned cells) within MAX_SHOWN_BYTES, cut at a
// character boundary.
std::string_view bounded_text(std::string_view text, bool tail) {
    if (text.size() <= MAX_SHOWN_BYTES) return text;
    const auto is_continuation = [&](std::size_t i) { return utf8::is_continuation(text[i]); };
    if (tail) {
        std::size_t begin = text.size() - MAX_SHOWN_BYTES;
        while (begin < text.size() && is_continuation(begin)) ++begin;
        return text.substr(begin);
    }
    std::size_t end = MAX_SHOWN_BYTES;
    while (end > 0 && is_continuation(end)) --end;
    return text.substr(0, end);
}

// A money cell as shown. Cells too long to be shown whole skip the regrouping: nothing of
// that length reads as an amount in a useful way, and formatting would copy it every frame.
std::string shown_amount(std::string_view cell) {
    if (cell.size() > MAX_SHOWN_BYTES) return std::string(bounded_text(utf8::trim_white_space(cell), true));
    return format_amount(cell);
}

struct Metrics {
    float row_height = 0.0f;  // pixels
    float padding = 0.0f;
    float min_width = 0.0f;
    float ui_scale = 1.0f;
    CellFont body;
    CellFont header;
};

struct ColumnSpan {
    std::size_t column = 0;
    float left = 0.0f;  // pixels, screen
    float width = 0.0f;
    bool border_hovered = false;  // its right border's resize handle
    bool border_held = false;
    ImGuiCol header_colour = ImGuiCol_COUNT;  // the header cell's hover or press colour; COUNT: none
};

// Where the table is this frame, in screen pixels, and the rows its body can show.
struct GridPlacement {
    ImVec2 min;
    ImVec2 max;
    float header_bottom = 0.0f;
    float content_right = 0.0f;    // the scroll bar, when there is one, is right of this
    float body_height = 0.0f;
    std::size_t first_row = 0;
    std::size_t rows_in_view = 0;  // as many as fit, plus one cut at an edge
};

// A column's width from its header (with room for the sort arrow) and the rows in view.
float automatic_width(CellPainter& cells, const Metrics& metrics, const CsvDoc& csv, std::size_t column,
                      std::size_t first_row, std::size_t row_limit, float cap) {
    const float limit = cap - 2.0f * metrics.padding;
    float widest = cells.measure(metrics.header, std::string(bounded_text(csv.header(column), false)) + " ▼", limit);
    const bool amount = csv.amount_columns[column];
    for (std::size_t row = first_row; row < csv.row_count() && row < first_row + row_limit; ++row) {
        const std::string_view text = csv.cell(row, column);
        widest = std::max(widest, amount ? cells.measure(metrics.body, shown_amount(text), limit)
                                         : cells.measure(metrics.body, bounded_text(text, false), limit));
    }
    return std::clamp(widest + 2.0f * metrics.padding, metrics.min_width, std::max(cap, metrics.min_width));
}

// Dragging a border resizes the column on its left. Returns true on a double click, which
// asks to fit the column to its contents.
bool column_border(const Frame& frame, CsvTableLayout& layout, ColumnSpan& span, float top, float bottom,
                   const Metrics& metrics) {
    const float half = frame.px(RESIZE_HANDLE_HALF_WIDTH);
    const float x = span.left + span.width;
    const ImRect handle(x - half, top, x + half, bottom);
    ImGui::PushID(static_cast<int>(span.column));
    const ImGuiID id = ImGui::GetID("##border");
    ImGui::PopID();
    ImGui::ItemAdd(handle, id);
    const bool pressed = ImGui::ButtonBehavior(handle, id, &span.border_hovered, &span.border_held,
                                               ImGuiButtonFlags_PressedOnClick | ImGuiButtonFlags_PressedOnDoubleClick);
    if (span.border_hovered || span.border_held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (span.border_held) layout.scroll.content_drag = ContentDrag::None;
    float& width = layout.column_widths[span.column];
    const float pointer = ImGui::GetIO().MousePos.x;
    if (pressed) {
        layout.resize_start_width = width;
        layout.resize_start_pointer = pointer;
        return ImGui::GetIO().MouseDoubleClicked[0];
    }
    if (span.border_held)
        width = std::max(MIN_COLUMN_WIDTH, layout.resize_start_width + (pointer - layout.resize_start_pointer) / metrics.ui_scale);
    return false;
}

Metrics table_metrics(const Frame& frame, const CsvDoc& csv) {
    Metrics metrics;
    metrics.row_height = frame.px(ROW_HEIGHT_PER_POINT * csv.font_size);
    metrics.padding = frame.px(CELL_PADDING);
    metrics.min_width = frame.px(MIN_COLUMN_WIDTH);
    metrics.ui_scale = frame.ui_scale;
    metrics.body = CellFont{frame.fonts.get(FontFace::Proportional, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    metrics.header = CellFont{frame.fonts.get(FontFace::ProportionalBold, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    return metrics;
}

// The body's height: down to the bottom of the area, but while the rows overflow that, at
// least MIN_SCROLLED_BODY points (never more than the rows need); a body taller than the
// area runs on below it and is cut off there.
float body_height(const Frame& frame, std::size_t row_count, float row_height, float available) {
    const double rows_height = static_cast<double>(row_count) * row_height;
    if (rows_height <= available) return available;
    return std::max(available, static_cast<float>(std::min<double>(rows_height, frame.px(MIN_SCROLLED_BODY))));
}

// Vertical extent: the header row, then the body, scrolled in rows. The scroll bar takes its
// width from the columns only while the rows overflow the body.
GridPlacement scroll_rows(const Frame& frame, CsvTableLayout& layout, std::size_t row_count, float row_height, ImVec2 min, ImVec2 max) {
    GridPlacement place{min, max};
    place.header_bottom = std::min(max.y, min.y + row_height);
    place.body_height = body_height(frame, row_count, row_height, max.y - place.header_bottom);
    place.max.y = place.header_bottom + place.body_height;
    const double visible_rows = place.body_height / row_height;
    const bool overflow = static_cast<double>(row_count) > visible_rows;
    place.content_right = overflow ? std::max(min.x, max.x - ImGui::GetStyle().ScrollbarSize) : max.x;

    const ScrollExtent extent{static_cast<double>(row_count), visible_rows, 1.0, std::max(1.0, std::floor(visible_rows) - 1.0), row_height};
    const bool hovered = ImGui::IsWindowHovered();
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // A drag starts on the body only: the header row and the bar take their own presses.
    const bool over_body = hovered && pointer.y >= place.header_bottom && pointer.x < place.content_right;
    scroll_area(frame, layout.scroll, extent, ScrollPointer{hovered, over_body},
                ViewArea{ImVec2(place.content_right, place.header_bottom), place.max}, "##row_scrollbar");
    place.first_row = static_cast<std::size_t>(std::floor(layout.scroll.position));
    place.rows_in_view = static_cast<std::size_t>(std::ceil(visible_rows)) + 1;
    return place;
}

// Columns from the left until the right edge; the rest are cut off. A column gets its
// automatic width when it first comes into view.
std::vector<ColumnSpan> place_columns(const Frame& frame, CellPainter& cells, const Metrics& metrics, CsvDoc& csv,
                                      const GridPlacement& place, float automatic_cap) {
    std::vector<ColumnSpan> spans;
    float x = place.min.x;
    for (std::size_t column = 0; column < csv.column_count && x < place.content_right; ++column) {
        float& width = csv.layout.column_widths[column];
        if (width <= 0.0f)
            width = automatic_width(cells, metrics, csv, column, place.first_row, place.rows_in_view, automatic_cap) / metrics.ui_scale;
        spans.push_back(ColumnSpan{column, x, frame.px(std::max(width, MIN_COLUMN_WIDTH))});
        x += spans.back().width;
    }
    return spans;
}

// The columns as placed after this frame's border drags and double clicks.
std::vector<ColumnSpan> size_columns(const Frame& frame, CellPainter& cells, const Metrics& metrics, CsvDoc& csv,
                                     const GridPlacement& place) {
    CsvTableLayout& layout = csv.layout;
    layout.column_widths.resize(csv.column_count, 0.0f);
    // Contents decide a starting width; only a column wider than the whole view starts at the
    // view's width (a border drag still widens it), so no column is cut while there is room.
    const float automatic_cap = place.content_right - place.min.x;
    std::vector<ColumnSpan> before = place_columns(frame, cells, metrics, csv, place, automatic_cap);
    for (ColumnSpan& span : before) {
        if (span.left + span.width >= place.content_right) break;
        if (column_border(frame, layout, span, place.min.y, place.max.y, metrics)) {
            const float fitted = automatic_width(cells, metrics, csv, span.column, place.first_row, place.rows_in_view, automatic_cap);
            layout.column_widths[span.column] = layout.resize_start_width = fitted / metrics.ui_scale;
        }
    }
    std::vector<ColumnSpan> spans = place_columns(frame, cells, metrics, csv, place, automatic_cap);
    for (std::size_t i = 0; i < spans.size() && i < before.size(); ++i) {  // both start at column 0
        spans[i].border_hovered = before[i].border_hovered;
        spans[i].border_held = before[i].border_held;
    }
    return spans;
}

// Header cells: the whole cell is the clickable label. Returns the clicked column.
std::optional<std::size_t> header_clicks(CsvTableLayout& layout, std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    std::optional<std::size_t> clicked;
    for (ColumnSpan& span : spans) {
        const ImRect rect(span.left, place.min.y, std::min(span.left + span.width, place.content_right), place.header_bottom);
        ImGui::PushID(static_cast<int>(span.column));
        const ImGuiID id = ImGui::GetID("##header");
        ImGui::PopID();
        ImGui::ItemAdd(rect, id);
        bool hovered = false, held = false;
        if (ImGui::ButtonBehavior(rect, id, &hovered, &held)) clicked = span.column;
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (held) {
            span.header_colour = ImGuiCol_HeaderActive;
            layout.scroll.content_drag = ContentDrag::None;
        }
        else if (hovered) span.header_colour = ImGuiCol_HeaderHovered;
    }
    return clicked;
}

// Body rows, striped from the first; records what they showed in the layout.
void draw_body_rows(ImDrawList& painter, CellPainter& cells, const Metrics& metrics, CsvDoc& csv, const std::vector<ColumnSpan>& spans,
                    const GridPlacement& place) {
    CsvTableLayout& layout = csv.layout;
    const ImVec2 min = place.min, max = place.max;
    const float content_right = place.content_right;
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const float text_offset = (metrics.row_height - metrics.body.size) * 0.5f;
    const ImVec4 body_clip(min.x, place.header_bottom, content_right, max.y);
    painter.PushClipRect(ImVec2(min.x, place.header_bottom), ImVec2(content_right, max.y), true);
    const auto scrolled_into_row = static_cast<float>((layout.scroll.position - static_cast<double>(place.first_row)) * metrics.row_height);
    float y = place.header_bottom - scrolled_into_row;
    std::size_t row = place.first_row;
    for (; row < csv.row_count() && y < max.y; ++row, y += metrics.row_height) {
        if (row % 2 == 0)
            painter.AddRectFilled(ImVec2(min.x, y), ImVec2(content_right, y + metrics.row_height),
                                  ImGui::GetColorU32(ImGuiCol_TableRowBgAlt));
        for (const ColumnSpan& span : spans) {
            const std::string_view text = csv.cell(row, span.column);
            const float left = span.left + metrics.padding;
            const float right = std::min(span.left + span.width - metrics.padding, content_right);
            if (csv.amount_columns[span.column]) {
                cells.draw(metrics.body, shown_amount(text), left, right, y + text_offset, true, text_colour, body_clip);
            } else {
                cells.draw(metrics.body, bounded_text(text, false), left, right, y + text_offset, false, text_colour, body_clip);
            }
        }
    }
    painter.PopClipRect();
    layout.first_shown_row = place.first_row;
    layout.shown_row_count = row - place.first_row;
    layout.shown_column_count = spans.size();
    layout.last_row_bottom = y - place.header_bottom;
    layout.body_height = place.body_height;
}

// The header row, over the body rows.
void draw_header(ImDrawList& painter, CellPainter& cells, const Metrics& metrics, const CsvDoc& csv, const std::vector<ColumnSpan>& spans,
                 const GridPlacement& place) {
    const ImVec2 min = place.min;
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec4 header_clip(min.x, min.y, place.content_right, place.header_bottom);
    painter.AddRectFilled(min, ImVec2(place.content_right, place.header_bottom), ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
    for (const ColumnSpan& span : spans) {
        const float right = std::min(span.left + span.width, place.content_right);
        if (span.header_colour != ImGuiCol_COUNT)
            painter.AddRectFilled(ImVec2(span.left, min.y), ImVec2(right, place.header_bottom), ImGui::GetColorU32(span.header_colour));
        cells.draw(metrics.header, csv_header_label(csv, span.column), span.left + metrics.padding, right - metrics.padding,
                   min.y + (metrics.row_height - metrics.header.size) * 0.5f, csv.amount_columns[span.column], text_colour,
                   header_clip);
    }
}

// Column borders, lit while their resize handle is under the pointer or dragged, and the
// line under the header.
void draw_column_borders(ImDrawList& painter, const CsvTableLayout& layout, const std::vector<ColumnSpan>& spans,
                         const GridPlacement& place) {
    const ImVec2 min = place.min;
    const float borders_bottom = std::min(place.max.y, place.header_bottom + std::max(0.0f, layout.last_row_bottom));
    for (const ColumnSpan& span : spans) {
        const float x = std::floor(span.left + span.width) - 0.5f;
        if (x >= place.content_right) break;
        const ImGuiCol colour = span.border_held ? ImGuiCol_SeparatorActive
                                : span.border_hovered ? ImGuiCol_SeparatorHovered
                                                      : ImGuiCol_TableBorderLight;
        painter.AddLine(ImVec2(x, min.y), ImVec2(x, borders_bottom), ImGui::GetColorU32(colour));
    }
    painter.AddLine(ImVec2(min.x, place.header_bottom - 0.5f), ImVec2(place.content_right, place.header_bottom - 0.5f),
                    ImGui::GetColorU32(ImGuiCol_TableBorderStrong));
}

}  // namespace

std::string csv_header_label(const CsvDoc& csv, std::size_t column) {
    const bool amount = column < csv.amount_columns.size() && csv.amount_columns[column];
    std::string label(bounded_text(csv.header(column), amount));
    if (csv.sort_column == column) label += csv.sort_ascending ? " ▲" : " ▼";
    return label;
}

std::optional<std::size_t> draw_csv_table(Frame& frame, CsvDoc& csv, ImVec2 min, ImVec2 max) {
    if (max.x - min.x < 1.0f || max.y - min.y < 1.0f) return std::nullopt;
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("csv_table", ImVec2(max.x - min.x, max.y - min.y), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const Metrics metrics = table_metrics(frame, csv);
    CellPainter cells(painter, frame.fonts);

    const GridPlacement place = scroll_rows(frame, csv.layout, csv.row_count(), metrics.row_height, min, max);
    std::vector<ColumnSpan> spans = size_columns(frame, cells, metrics, csv, place);
    const std::optional<std::size_t> clicked = header_clicks(csv.layout, spans, place);
    draw_body_rows(painter, cells, metrics, csv, spans, place);
    draw_header(painter, cells, metrics, csv, spans, place);
    draw_column_borders(painter, csv.layout, spans, place);

    ImGui::EndChild();
    return clicked;
}
