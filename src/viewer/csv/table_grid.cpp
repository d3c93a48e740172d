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
#include "viewer/input.h"

namespace {

constexpr float RESIZE_HANDLE_HALF_WIDTH = 4.0f;  // points either side of a column border
constexpr float AUTOMATIC_WIDTH_SHARE = 0.5f;     // an automatic width takes at most this share of the table
constexpr float AUTOMATIC_WIDTH_FLOOR = 100.0f;   // points, the least that share may be

// No cell shows more than this many bytes of its text: far more than fits across any screen,
// and few enough that a cell of a hundred megabytes costs nothing per frame.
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
    if (cell.size() > MAX_SHOWN_BYTES) return std::string(bounded_text(trim_white_space(cell), true));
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
                                         : cells.measure(metrics.body, text, limit));
    }
    return std::clamp(widest + 2.0f * metrics.padding, metrics.min_width, std::max(cap, metrics.min_width));
}

void scroll_by_input(const Frame& frame, CsvTableLayout& layout, double page_rows, bool hovered) {
    const float wheel = ImGui::GetIO().MouseWheel;
    if (hovered && wheel != 0.0f) layout.scroll_row -= static_cast<double>(wheel) * WHEEL_ROWS;
    const double page = std::max(1.0, std::floor(page_rows) - 1.0);
    if (key_pressed(frame, Key::Up)) layout.scroll_row -= 1.0;
    if (key_pressed(frame, Key::Down)) layout.scroll_row += 1.0;
    if (key_pressed(frame, Key::PageUp)) layout.scroll_row -= page;
    if (key_pressed(frame, Key::PageDown)) layout.scroll_row += page;
    if (key_pressed(frame, Key::Home)) layout.scroll_row = 0.0;
    if (key_pressed(frame, Key::End)) layout.scroll_row = INFINITY;
}

struct Scrollbar {
    ImRect track;
    ImRect grab;
    bool hovered = false;
    bool held = false;
};

// The vertical scroll bar: a drag moves the grab with the pointer, a press beside the grab
// first centres it under the pointer. Positions are worked out in rows, as doubles.
Scrollbar scroll_bar(CsvTableLayout& layout, const ImRect& track, double visible_rows, double row_count, double max_scroll) {
    Scrollbar bar{track, track};
    const ImGuiID id = ImGui::GetID("##row_scrollbar");
    ImGui::ItemAdd(track, id);
    const bool pressed = ImGui::ButtonBehavior(track, id, &bar.hovered, &bar.held, ImGuiButtonFlags_PressedOnClick);
    const float track_height = track.GetHeight();
    const float grab_height = std::clamp(static_cast<float>(track_height * visible_rows / row_count),
                                         std::min(ImGui::GetStyle().GrabMinSize, track_height), track_height);
    const double travel = track_height - grab_height;
    const auto grab_top = [&] {
        return track.Min.y + (max_scroll > 0.0 ? static_cast<float>(layout.scroll_row / max_scroll * travel) : 0.0f);
    };
    const float pointer = ImGui::GetIO().MousePos.y;
    if (pressed) {
        const float top = grab_top();
        if ((pointer < top || pointer > top + grab_height) && travel > 0.0)
            layout.scroll_row = std::clamp((pointer - track.Min.y - grab_height * 0.5) / travel * max_scroll, 0.0, max_scroll);
        layout.scroll_drag_start_row = layout.scroll_row;
        layout.scroll_drag_start_pointer = pointer;
    } else if (bar.held && travel > 0.0) {
        const double moved = (pointer - layout.scroll_drag_start_pointer) / travel * max_scroll;
        layout.scroll_row = std::clamp(layout.scroll_drag_start_row + moved, 0.0, max_scroll);
    }
    const float top = grab_top();
    bar.grab = ImRect(track.Min.x, top, track.Max.x, top + grab_height);
    return bar;
}

void draw_scroll_bar(ImDrawList& painter, const Scrollbar& bar) {
    const ImGuiStyle& style = ImGui::GetStyle();
    painter.AddRectFilled(bar.track.Min, bar.track.Max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    const ImGuiCol grab_colour = bar.held ? ImGuiCol_ScrollbarGrabActive
                                 : bar.hovered ? ImGuiCol_ScrollbarGrabHovered
                                               : ImGuiCol_ScrollbarGrab;
    const float inset = std::min(2.0f, bar.track.GetWidth() * 0.25f);
    painter.AddRectFilled(ImVec2(bar.grab.Min.x + inset, bar.grab.Min.y + inset), ImVec2(bar.grab.Max.x - inset, bar.grab.Max.y - inset),
                          ImGui::GetColorU32(grab_colour), style.ScrollbarRounding);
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

}  // namespace

std::string csv_header_label(const CsvDoc& csv, std::size_t column) {
    const bool amount = column < csv.amount_columns.size() && csv.amount_columns[column];
    std::string label(bounded_text(csv.header(column), amount));
    if (csv.sort_column == column) label += csv.sort_ascending ? " ▲" : " ▼";
    return label;
}

std::optional<std::size_t> draw_csv_table(Frame& frame, CsvDoc& csv, ImVec2 min, ImVec2 max) {
    CsvTableLayout& layout = csv.layout;
    if (max.x - min.x < 1.0f || max.y - min.y < 1.0f) return std::nullopt;
    ImGui::SetCursorScreenPos(min);
    ImGui::BeginChild("csv_table", ImVec2(max.x - min.x, max.y - min.y), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();

    Metrics metrics;
    metrics.row_height = frame.px(ROW_HEIGHT_PER_POINT * csv.font_size);
    metrics.padding = frame.px(CELL_PADDING);
    metrics.min_width = frame.px(MIN_COLUMN_WIDTH);
    metrics.ui_scale = frame.ui_scale;
    metrics.body = CellFont{frame.fonts.get(FontFace::Proportional, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    metrics.header = CellFont{frame.fonts.get(FontFace::ProportionalBold, csv.font_size), frame.fonts.pixel_size(csv.font_size)};
    CellPainter cells(painter, frame.fonts);

    // Vertical extent: header row, then the body to the bottom of the area.
    const float header_bottom = std::min(max.y, min.y + metrics.row_height);
    const float body_height = max.y - header_bottom;
    const std::size_t row_count = csv.row_count();
    const double visible_rows = body_height / metrics.row_height;
    const double max_scroll = std::max(0.0, static_cast<double>(row_count) - visible_rows);
    const bool overflow = max_scroll > 0.0;
    const float content_right = overflow ? std::max(min.x, max.x - style.ScrollbarSize) : max.x;

    scroll_by_input(frame, layout, visible_rows, ImGui::IsWindowHovered());
    layout.scroll_row = std::clamp(layout.scroll_row, 0.0, max_scroll);

    std::optional<Scrollbar> bar;
    if (overflow && body_height > 0.0f) {
        bar = scroll_bar(layout, ImRect(content_right, header_bottom, max.x, max.y), visible_rows,
                         static_cast<double>(row_count), max_scroll);
    }
    const auto first_row = static_cast<std::size_t>(std::floor(layout.scroll_row));
    const auto rows_in_view = static_cast<std::size_t>(std::ceil(visible_rows)) + 1;

    // Columns from the left until the right edge; the rest are cut off. A column gets its
    // automatic width when it first comes into view.
    layout.column_widths.resize(csv.column_count, 0.0f);
    const float automatic_cap = std::max(frame.px(AUTOMATIC_WIDTH_FLOOR), (content_right - min.x) * AUTOMATIC_WIDTH_SHARE);
    std::vector<ColumnSpan> spans;
    const auto place_columns = [&] {
        spans.clear();
        float x = min.x;
        for (std::size_t column = 0; column < csv.column_count && x < content_right; ++column) {
            float& width = layout.column_widths[column];
            if (width <= 0.0f)
                width = automatic_width(cells, metrics, csv, column, first_row, rows_in_view, automatic_cap) / metrics.ui_scale;
            spans.push_back(ColumnSpan{column, x, frame.px(std::max(width, MIN_COLUMN_WIDTH))});
            x += spans.back().width;
        }
    };
    place_columns();
    std::vector<std::pair<bool, bool>> border_states;  // hovered, held; spans[i] is column i
    for (ColumnSpan& span : spans) {
        if (span.left + span.width >= content_right) break;
        if (column_border(frame, layout, span, min.y, max.y, metrics)) {
            const float fitted = automatic_width(cells, metrics, csv, span.column, first_row, rows_in_view, automatic_cap);
            layout.column_widths[span.column] = layout.resize_start_width = fitted / metrics.ui_scale;
        }
        border_states.emplace_back(span.border_hovered, span.border_held);
    }
    place_columns();

    // Header cells: the whole cell is the clickable label.
    std::optional<std::size_t> clicked;
    std::vector<ImGuiCol> header_states(spans.size(), ImGuiCol_COUNT);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ColumnSpan& span = spans[i];
        const ImRect rect(span.left, min.y, std::min(span.left + span.width, content_right), header_bottom);
        ImGui::PushID(static_cast<int>(span.column));
        const ImGuiID id = ImGui::GetID("##header");
        ImGui::PopID();
        ImGui::ItemAdd(rect, id);
        bool hovered = false, held = false;
        if (ImGui::ButtonBehavior(rect, id, &hovered, &held)) clicked = span.column;
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (held) header_states[i] = ImGuiCol_HeaderActive;
        else if (hovered) header_states[i] = ImGuiCol_HeaderHovered;
    }

    // Body rows, striped from the first, then the header over them.
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const float text_offset = (metrics.row_height - metrics.body.size) * 0.5f;
    const ImVec4 body_clip(min.x, header_bottom, content_right, max.y);
    painter.PushClipRect(ImVec2(min.x, header_bottom), ImVec2(content_right, max.y), true);
    const auto scrolled_into_row = static_cast<float>((layout.scroll_row - static_cast<double>(first_row)) * metrics.row_height);
    float y = header_bottom - scrolled_into_row;
    std::size_t row = first_row;
    for (; row < row_count && y < max.y; ++row, y += metrics.row_height) {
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
                cells.draw(metrics.body, text, left, right, y + text_offset, false, text_colour, body_clip);
            }
        }
    }
    painter.PopClipRect();
    layout.first_shown_row = first_row;
    layout.shown_row_count = row - first_row;
    layout.shown_column_count = spans.size();
    layout.last_row_bottom = y - header_bottom;
    layout.body_height = body_height;

    const ImVec4 header_clip(min.x, min.y, content_right, header_bottom);
    painter.AddRectFilled(min, ImVec2(content_right, header_bottom), ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ColumnSpan& span = spans[i];
        const float right = std::min(span.left + span.width, content_right);
        if (header_states[i] != ImGuiCol_COUNT)
            painter.AddRectFilled(ImVec2(span.left, min.y), ImVec2(right, header_bottom), ImGui::GetColorU32(header_states[i]));
        cells.draw(metrics.header, csv_header_label(csv, span.column), span.left + metrics.padding, right - metrics.padding,
                   min.y + (metrics.row_height - metrics.header.size) * 0.5f, csv.amount_columns[span.column], text_colour,
                   header_clip);
    }

    // Column borders, lit while their resize handle is under the pointer or dragged.
    const float borders_bottom = std::min(max.y, header_bottom + std::max(0.0f, layout.last_row_bottom));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const float x = std::floor(spans[i].left + spans[i].width) - 0.5f;
        if (x >= content_right) break;
        const bool hovered = i < border_states.size() && border_states[i].first;
        const bool held = i < border_states.size() && border_states[i].second;
        const ImGuiCol colour = held ? ImGuiCol_SeparatorActive : hovered ? ImGuiCol_SeparatorHovered : ImGuiCol_TableBorderLight;
        painter.AddLine(ImVec2(x, min.y), ImVec2(x, borders_bottom), ImGui::GetColorU32(colour));
    }
    painter.AddLine(ImVec2(min.x, header_bottom - 0.5f), ImVec2(content_right, header_bottom - 0.5f),
                    ImGui::GetColorU32(ImGuiCol_TableBorderStrong));
    if (bar) draw_scroll_bar(painter, *bar);

    ImGui::EndChild();
    return clicked;
}
