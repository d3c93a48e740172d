#include "viewer/csv/table_grid.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/font_library.h"
#include "toolkit/type_sizes.h"
#include "viewer/csv/cell_painter.h"
#include "viewer/csv/table_cells.h"
#include "viewer/csv/table_columns.h"
#include "viewer/csv/table_marks.h"
#include "viewer/scroll_area.h"

namespace {

constexpr float RESIZE_HANDLE_HALF_WIDTH = 4.0f;  // points either side of a column border
constexpr float MIN_SCROLLED_BODY = 200.0f;       // points: the body's least height while its rows overflow it
constexpr float PINNED_SHARE = 1.0f / 3.0f;       // column 0 stays pinned while no wider than this share of the view
constexpr float SIDEWAYS_LINE_EMS = 2.0f;         // one sideways wheel step, in font sizes
// Cells measured a frame for columns out of view: a table of a few hundred columns is sized
// whole in its first frame, one of a hundred thousand over a few frames.
constexpr std::size_t SIZING_CELL_BUDGET = 64 * 1024;
constexpr double TOOLTIP_DELAY = 0.4;     // seconds the pointer rests on a cut cell before its text shows
constexpr float TOOLTIP_WIDTH_EMS = 36.0f;

// Where the table is this frame, in screen pixels, and the rows its body can show.
struct GridPlacement {
    ImVec2 min;
    ImVec2 max;                    // max.y: the body's bottom
    float header_bottom = 0.0f;
    float body_height = 0.0f;
    bool sideways = false;         // the columns overflow: a horizontal bar runs below the body
    ColumnsAcross across;          // across.right: the vertical bar, when there is one, is right of this
    std::size_t first_row = 0;
    std::size_t rows_in_view = 0;  // as many as fit, plus one cut at an edge
};

// The body's height: down to `bottom`, but while the rows overflow that, at least
// MIN_SCROLLED_BODY points (never more than the rows need); a body taller than the area runs
// on below it and is cut off there.
float body_height(const Frame& frame, std::size_t row_count, float row_height, float available) {
    const double rows_height = static_cast<double>(row_count) * row_height;
    if (rows_height <= available) return available;
    return std::max(available, static_cast<float>(std::min<double>(rows_height, frame.px(MIN_SCROLLED_BODY))));
}

// The table's shape this frame: the header row, the body, and which scroll bars it needs.
// Each bar takes room the other may then need, so the horizontal one is decided on the width
// left by the vertical one and the vertical one again on the height left by both.
GridPlacement grid_shape(const Frame& frame, const CsvDoc& csv, const TableMetrics& metrics, ImVec2 min, ImVec2 max) {
    const CsvTableLayout& layout = csv.layout;
    GridPlacement place{min, max};
    const float bar = ImGui::GetStyle().ScrollbarSize;
    place.header_bottom = std::min(max.y, min.y + metrics.row_height);
    const float open = max.y - place.header_bottom;
    const auto rows_overflow = [&](float height) { return static_cast<double>(csv.row_count()) * metrics.row_height > height; };

    const float unsized = unsized_width_estimate(layout, csv.font_size);
    double columns_width = 0.0;
    for (std::size_t column = 0; column < csv.column_count; ++column) columns_width += column_pixels(layout, column, metrics, unsized);
    const bool tall = rows_overflow(open);
    const float width_left = (max.x - min.x) - (tall ? bar : 0.0f);
    place.sideways = columns_width > width_left;
    place.body_height = body_height(frame, csv.row_count(), metrics.row_height, open - (place.sideways ? bar : 0.0f));
    const bool vertical_bar = rows_overflow(place.body_height);
    place.max.y = place.header_bottom + place.body_height;
    place.across.left = min.x;
    place.across.right = vertical_bar ? std::max(min.x, max.x - bar) : max.x;
    const float first_width = csv.column_count > 0 ? column_pixels(layout, 0, metrics, unsized) : 0.0f;
    place.across.pinned = place.sideways && csv.column_count > 1 && first_width <= PINNED_SHARE * (place.across.right - min.x);

    const double visible_rows = place.body_height / metrics.row_height;
    place.rows_in_view = static_cast<std::size_t>(std::ceil(visible_rows)) + 1;
    return place;
}

// Vertical: rows, by the wheel (without Shift), the keys, a drag and the bar. Returns the
// drag's sideways share.
float scroll_rows(const Frame& frame, CsvTableLayout& layout, std::size_t row_count, float row_height, GridPlacement& place) {
    const double visible_rows = place.body_height / row_height;
    const ScrollExtent extent{static_cast<double>(row_count), visible_rows, 1.0, std::max(1.0, std::floor(visible_rows) - 1.0), row_height};
    const bool hovered = ImGui::IsWindowHovered();
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // A drag starts on the body only: the header row and the bars take their own presses.
    const bool over_body = hovered && pointer.y >= place.header_bottom && pointer.y < place.max.y && pointer.x < place.across.right;
    const ImVec2 drag = scroll_area(frame, layout.scroll, extent, ScrollPointer{hovered && !ImGui::GetIO().KeyShift, over_body},
                                    ViewArea{ImVec2(place.across.right, place.header_bottom), place.max}, "##row_scrollbar");
    place.first_row = static_cast<std::size_t>(std::floor(layout.scroll.position));
    return drag.x;
}

bool pointer_in(const ImVec2& pointer, float left, float top, float right, float bottom) {
    return pointer.x >= left && pointer.x < right && pointer.y >= top && pointer.y < bottom;
}

// Scrolls the current match into sight once the find bar has made it current, and selects its
// cell, so that Ctrl+C copies it.
void reveal_current_match(CsvDoc& csv, const TableMetrics& metrics, const GridPlacement& place) {
    if (!csv.find.results.take_reveal() || csv.find.results.current() == nullptr) return;
    const CsvMatch match = *csv.find.results.current();
    csv.selection = single_cell(CsvCell{match.row, match.column});
    CsvTableLayout& layout = csv.layout;
    const float unsized = unsized_width_estimate(layout, csv.font_size);
    RevealView view;
    view.row_position = layout.scroll.position;
    view.visible_rows = place.body_height / metrics.row_height;
    view.sideways_pixels = metrics.ui_scale * static_cast<float>(layout.sideways.position);
    view.column_pinned = place.across.pinned && match.column == 0;
    const std::size_t first_scrolled = place.across.pinned ? 1 : 0;
    for (std::size_t column = first_scrolled; column < match.column && column < csv.column_count; ++column)
        view.column_left += column_pixels(layout, column, metrics, unsized);
    view.column_width = match.column < csv.column_count ? column_pixels(layout, match.column, metrics, unsized) : 0.0f;
    const float pinned_width = place.across.pinned ? column_pixels(layout, 0, metrics, unsized) : 0.0f;
    view.page_pixels = std::max(0.0f, place.across.right - place.across.left - pinned_width);
    const RevealTarget target = reveal_target(view, match.row);
    layout.scroll.position = target.row_position;
    if (place.sideways) layout.sideways.position = target.sideways_pixels / metrics.ui_scale;
}

// A press on a body cell selects it; with Shift it (and a Shift drag) stretches the selection
// from the anchor to it. A plain drag goes on to scroll; border handles keep their presses.
void select_on_press(CsvDoc& csv, const TableMetrics& metrics, const std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool shift_drag = io.KeyShift && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !csv.selection.empty();
    if ((!pressed && !shift_drag) || !ImGui::IsWindowHovered()) return;
    if (!pointer_in(pointer, place.min.x, place.header_bottom, place.across.right, place.max.y)) return;
    for (const ColumnSpan& span : spans)
        if (span.border_hovered || span.border_held) return;
    const double row = std::floor(csv.layout.scroll.position + (pointer.y - place.header_bottom) / metrics.row_height);
    if (row < 0.0 || row >= static_cast<double>(csv.row_count())) return;
    const auto span = std::find_if(spans.begin(), spans.end(),
                                   [&](const ColumnSpan& s) { return pointer.x >= s.shown_left && pointer.x < s.shown_right; });
    if (span == spans.end()) return;
    const CsvCell cell{static_cast<std::uint64_t>(row) + 1, span->column};
    if (io.KeyShift && !csv.selection.empty()) csv.selection.focus = cell;
    else if (pressed) csv.selection = single_cell(cell);
}

// Sideways: the scrolled columns, by the horizontal wheel, Shift with the wheel, a drag and
// the bar below the body.
void scroll_columns(const Frame& frame, CsvDoc& csv, const TableMetrics& metrics, GridPlacement& place, float drag_x) {
    CsvTableLayout& layout = csv.layout;
    const float unsized = unsized_width_estimate(layout, csv.font_size);
    double scrolled_width = 0.0;
    for (std::size_t column = place.across.pinned ? 1 : 0; column < csv.column_count; ++column)
        scrolled_width += column_pixels(layout, column, metrics, unsized);
    const float pinned_width = place.across.pinned ? column_pixels(layout, 0, metrics, unsized) : 0.0f;
    const float page = std::max(0.0f, place.across.right - place.across.left - pinned_width);
    const ScrollExtent extent{scrolled_width / metrics.ui_scale, page / metrics.ui_scale, SIDEWAYS_LINE_EMS * csv.font_size, 1.0,
                              metrics.ui_scale};
    const ViewArea bar{ImVec2(place.min.x, place.max.y), ImVec2(place.across.right, place.max.y + ImGui::GetStyle().ScrollbarSize)};
    scroll_sideways(layout.sideways, extent, ImGui::IsWindowHovered(), drag_x, bar, "##column_scrollbar");
    place.across.offset = frame.px(static_cast<float>(layout.sideways.position));
}

// Dragging a border resizes the column on its left. Returns true on a double click, which
// asks to fit the column to its contents.
bool column_border(const Frame& frame, CsvTableLayout& layout, ColumnSpan& span, float top, float bottom) {
    const float half = frame.px(RESIZE_HANDLE_HALF_WIDTH);
    const float x = span.left + span.width;
    const ImRect handle(std::max(x - half, span.shown_left), top, x + half, bottom);
    ImGui::PushID(static_cast<int>(span.column));
    const ImGuiID id = ImGui::GetID("##border");
    ImGui::PopID();
    ImGui::ItemAdd(handle, id);
    const bool pressed = ImGui::ButtonBehavior(handle, id, &span.border_hovered, &span.border_held,
                                               ImGuiButtonFlags_PressedOnClick | ImGuiButtonFlags_PressedOnDoubleClick);
    if (span.border_hovered || span.border_held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (span.border_held) layout.scroll.content_drag = layout.sideways.content_drag = ContentDrag::None;
    float& width = layout.column_widths[span.column];
    const float pointer = ImGui::GetIO().MousePos.x;
    if (pressed) {
        layout.resize_start_width = width;
        layout.resize_start_pointer = pointer;
        return ImGui::GetIO().MouseDoubleClicked[0];
    }
    if (span.border_held) {
        const float dragged = std::max(MIN_COLUMN_WIDTH, layout.resize_start_width + (pointer - layout.resize_start_pointer) / frame.ui_scale);
        // A width the user chose stays, however the rows that come later would size it.
        if (dragged != width) layout.held_widths[span.column] = true;
        width = dragged;
    }
    return false;
}

// The columns as placed after this frame's border drags and double clicks (a double click
// fits the column to its contents).
std::vector<ColumnSpan> size_columns(const Frame& frame, CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv,
                                     const WidthRows& rows, const GridPlacement& place) {
    CsvTableLayout& layout = csv.layout;
    std::vector<ColumnSpan> before = place_columns(cells, metrics, csv, rows, place.across);
    for (ColumnSpan& span : before) {
        if (span.left + span.width >= place.across.right) break;
        if (column_border(frame, layout, span, place.min.y, place.max.y)) {
            const float fitted = automatic_width(cells, metrics, csv, span.column, rows, place.across.right - place.across.left);
            layout.column_widths[span.column] = layout.resize_start_width = fitted / metrics.ui_scale;
            layout.held_widths[span.column] = true;
        }
    }
    std::vector<ColumnSpan> spans = place_columns(cells, metrics, csv, rows, place.across);
    for (ColumnSpan& span : spans) {
        const auto same = std::find_if(before.begin(), before.end(), [&](const ColumnSpan& b) { return b.column == span.column; });
        if (same == before.end()) continue;
        span.border_hovered = same->border_hovered;
        span.border_held = same->border_held;
    }
    return spans;
}

// Header cells: the whole cell is the clickable label. Returns the clicked column.
std::optional<std::size_t> header_clicks(CsvTableLayout& layout, std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    std::optional<std::size_t> clicked;
    for (ColumnSpan& span : spans) {
        const ImRect rect(span.shown_left, place.min.y, span.shown_right, place.header_bottom);
        ImGui::PushID(static_cast<int>(span.column));
        const ImGuiID id = ImGui::GetID("##header");
        ImGui::PopID();
        ImGui::ItemAdd(rect, id);
        bool hovered = false, held = false;
        if (ImGui::ButtonBehavior(rect, id, &hovered, &held)) clicked = span.column;
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (held) {
            span.header_colour = ImGuiCol_HeaderActive;
            layout.scroll.content_drag = layout.sideways.content_drag = ContentDrag::None;
        }
        else if (hovered) span.header_colour = ImGuiCol_HeaderHovered;
    }
    return clicked;
}

// Body rows, striped from the first; records what they showed in the layout. Returns the cut
// cell under the pointer, if any.
std::optional<TableCellRef> draw_body_rows(ImDrawList& painter, CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv,
                                           const std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    CsvTableLayout& layout = csv.layout;
    const ImVec2 min = place.min, max = place.max;
    const float right = place.across.right;
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const float text_offset = (metrics.row_height - metrics.body.size) * 0.5f;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    std::optional<TableCellRef> cut_under_pointer;
    std::string scratch;  // a money cell as formatted
    painter.PushClipRect(ImVec2(min.x, place.header_bottom), ImVec2(right, max.y), true);
    const auto scrolled_into_row = static_cast<float>((layout.scroll.position - static_cast<double>(place.first_row)) * metrics.row_height);
    float y = place.header_bottom - scrolled_into_row;
    std::size_t row = place.first_row;
    for (; row < csv.row_count() && y < max.y; ++row, y += metrics.row_height) {
        if (row % 2 == 0)
            painter.AddRectFilled(ImVec2(min.x, y), ImVec2(right, y + metrics.row_height), ImGui::GetColorU32(ImGuiCol_TableRowBgAlt));
        for (const ColumnSpan& span : spans) {
            const ImVec4 clip(span.shown_left, place.header_bottom, span.shown_right, max.y);
            const std::string_view shown = shown_cell_text(csv, row, span.column, scratch);
            const CellPlace cell{CsvCell{row + 1, span.column}, span.shown_left, span.shown_right, span.left + metrics.padding,
                                 span.left + span.width - metrics.padding, std::max(y, place.header_bottom),
                                 std::min(y + metrics.row_height, max.y), csv.amount_columns[span.column]};
            draw_cell_marks(painter, cells, metrics.body, csv, cell, csv.cell(row, span.column), shown);
            const bool cut = cells.draw(metrics.body, shown, cell.text_left, cell.text_right, y + text_offset, cell.align_right,
                                        text_colour, clip);
            if (cut && pointer_in(pointer, span.shown_left, std::max(y, place.header_bottom), span.shown_right, y + metrics.row_height))
                cut_under_pointer = TableCellRef{row, span.column};
        }
    }
    painter.PopClipRect();
    layout.first_shown_row = place.first_row;
    layout.shown_row_count = row - place.first_row;
    layout.last_row_bottom = y - place.header_bottom;
    layout.body_height = place.body_height;
    return cut_under_pointer;
}

// The header row, over the body rows. Returns the cut header cell under the pointer, if any.
std::optional<TableCellRef> draw_header(ImDrawList& painter, CellPainter& cells, const TableMetrics& metrics, const CsvDoc& csv,
                                        const std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    const ImVec2 min = place.min;
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    std::optional<TableCellRef> cut_under_pointer;
    painter.AddRectFilled(min, ImVec2(place.across.right, place.header_bottom), ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
    for (const ColumnSpan& span : spans) {
        if (span.header_colour != ImGuiCol_COUNT)
            painter.AddRectFilled(ImVec2(span.shown_left, min.y), ImVec2(span.shown_right, place.header_bottom),
                                  ImGui::GetColorU32(span.header_colour));
        const ImVec4 clip(span.shown_left, min.y, span.shown_right, place.header_bottom);
        const bool amount = csv.amount_columns[span.column];
        const CellPlace cell{CsvCell{0, span.column}, span.shown_left, span.shown_right, span.left + metrics.padding,
                             span.left + span.width - metrics.padding, min.y, place.header_bottom, amount};
        draw_cell_marks(painter, cells, metrics.header, csv, cell, csv.header(span.column), bounded_text(csv.header(span.column), amount));
        const bool cut = cells.draw(metrics.header, csv_header_label(csv, span.column), span.left + metrics.padding,
                                    span.left + span.width - metrics.padding, min.y + (metrics.row_height - metrics.header.size) * 0.5f,
                                    csv.amount_columns[span.column], text_colour, clip);
        if (cut && pointer_in(pointer, span.shown_left, min.y, span.shown_right, place.header_bottom))
            cut_under_pointer = TableCellRef{std::nullopt, span.column};
    }
    return cut_under_pointer;
}

// Column borders, lit while their resize handle is under the pointer or dragged, the pinned
// column's edge in the strong colour, and the line under the header.
void draw_column_borders(ImDrawList& painter, const CsvTableLayout& layout, const std::vector<ColumnSpan>& spans,
                         const GridPlacement& place) {
    const ImVec2 min = place.min;
    const float borders_bottom = std::min(place.max.y, place.header_bottom + std::max(0.0f, layout.last_row_bottom));
    for (const ColumnSpan& span : spans) {
        const float x = std::floor(span.left + span.width) - 0.5f;
        if (x >= place.across.right) break;
        if (x < span.shown_left) continue;
        const bool pinned_edge = place.across.pinned && span.column == 0;
        const ImGuiCol colour = span.border_held      ? ImGuiCol_SeparatorActive
                                : span.border_hovered ? ImGuiCol_SeparatorHovered
                                : pinned_edge         ? ImGuiCol_TableBorderStrong
                                                      : ImGuiCol_TableBorderLight;
        painter.AddLine(ImVec2(x, min.y), ImVec2(x, borders_bottom), ImGui::GetColorU32(colour));
    }
    painter.AddLine(ImVec2(min.x, place.header_bottom - 0.5f), ImVec2(place.across.right, place.header_bottom - 0.5f),
                    ImGui::GetColorU32(ImGuiCol_TableBorderStrong));
}

// The whole text of the cut cell under the pointer, once the pointer has rested on it for
// TOOLTIP_DELAY, and not while the table is being dragged.
void cut_cell_tooltip(Frame& frame, CsvDoc& csv, std::optional<TableCellRef> hovered) {
    CsvTableLayout& layout = csv.layout;
    const bool dragging = layout.scroll.content_drag == ContentDrag::Moving || ImGui::IsMouseDown(ImGuiMouseButton_Left);
    if (!hovered || dragging || !ImGui::IsWindowHovered()) {
        layout.hovered_cut_cell.reset();
        return;
    }
    if (layout.hovered_cut_cell != hovered) {
        layout.hovered_cut_cell = hovered;
        layout.hovered_since = frame.input.time;
    }
    const double rested = frame.input.time - layout.hovered_since;
    if (rested < TOOLTIP_DELAY) {
        frame.request_redraw_after(TOOLTIP_DELAY - rested);
        return;
    }
    const std::string text = cell_tooltip_text(hovered->row ? csv.cell(*hovered->row, hovered->column) : csv.header(hovered->column));
    ImFont* font = frame.fonts.get(FontFace::Proportional, BODY_POINTS);
    frame.fonts.note_drawn_text(text, font);
    ImGui::BeginTooltip();
    ImGui::PushFont(font);
    ImGui::PushTextWrapPos(frame.px(TOOLTIP_WIDTH_EMS * BODY_POINTS));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::EndTooltip();
}

// Columns out of view are sized in bounded steps; the next frame goes on while some are left.
void size_columns_out_of_view(Frame& frame, CellPainter& cells, const TableMetrics& metrics, CsvDoc& csv, const WidthRows& rows,
                              const GridPlacement& place) {
    const float cap = place.across.right - place.across.left;
    if (size_columns_in_steps(cells, metrics, csv, rows, cap, csv.layout.first_shown_column, SIZING_CELL_BUDGET))
        frame.request_redraw_after(0.0);
}

void record_shown_columns(CsvTableLayout& layout, const std::vector<ColumnSpan>& spans, const GridPlacement& place) {
    layout.first_column_pinned = place.across.pinned;
    layout.shown_column_count = spans.size();
    const auto first_scrolled = std::find_if(spans.begin(), spans.end(), [&](const ColumnSpan& span) {
        return !(place.across.pinned && span.column == 0);
    });
    layout.first_shown_column = first_scrolled == spans.end() ? 0 : first_scrolled->column;
    layout.columns_right = spans.empty() ? place.min.x : spans.back().left + spans.back().width;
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
    const TableMetrics metrics = table_metrics(frame, csv);
    CellPainter cells(painter, frame.fonts);
    follow_font_size(csv.layout, csv.column_count, csv.font_size);
    const std::vector<std::size_t> sample = width_sample_rows(csv.row_count());

    GridPlacement place = grid_shape(frame, csv, metrics, min, max);
    reveal_current_match(csv, metrics, place);
    const float drag_x = scroll_rows(frame, csv.layout, csv.row_count(), metrics.row_height, place);
    const WidthRows rows{sample, place.first_row, place.rows_in_view};
    size_columns_out_of_view(frame, cells, metrics, csv, rows, place);
    if (place.sideways) scroll_columns(frame, csv, metrics, place, drag_x);
    else csv.layout.sideways.position = 0.0;
    std::vector<ColumnSpan> spans = size_columns(frame, cells, metrics, csv, rows, place);
    const std::optional<std::size_t> clicked = header_clicks(csv.layout, spans, place);
    select_on_press(csv, metrics, spans, place);
    const std::optional<TableCellRef> cut_body = draw_body_rows(painter, cells, metrics, csv, spans, place);
    const std::optional<TableCellRef> cut_header = draw_header(painter, cells, metrics, csv, spans, place);
    draw_column_borders(painter, csv.layout, spans, place);
    record_shown_columns(csv.layout, spans, place);
    cut_cell_tooltip(frame, csv, cut_header ? cut_header : cut_body);

    ImGui::EndChild();
    return clicked;
}
