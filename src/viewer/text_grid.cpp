#include "viewer/text_grid.h"

#include <algorithm>
#include <cmath>

#include "toolkit/font_library.h"
#include "viewer/input.h"
#include "viewer/scroll_area.h"
#include "viewer/text_grid_layout.h"

namespace {

constexpr float MIN_BOX_ROWS = 4.0f;
// Marks drawn over one cell: more only pile up on the same pixels, and a row may hold
// hundreds of them.
constexpr int MAX_MARKS_PER_CELL = 8;
// An ambiguous-width character whose glyph is wider than this many cells is laid out in two.
// The chain's glyphs come in three groups: exactly one cell (DejaVu Sans Mono: Greek,
// Cyrillic, arrows, box drawing), 1.6 to 1.9 (the full-width glyphs of the Japanese face,
// ℃ and ≪ from DejaVu Sans) and, spread between them, DejaVu Sans's and Symbola's
// proportional glyphs: ‥ 1.11, Ⅲ 1.15, ⛉ 1.27, ※ 1.39, ① 1.49. No threshold between 1.0
// and 1.5 is clear of them, and one cell for ① or ※ would mean overlapping or shrinking it
// by a third. So every glyph more than a tenth wider than a cell gets two, as a Japanese
// terminal gives them; what is left is drawn smaller to fit (draw_in_cells), by a tenth at
// most, which reads as the same size.
constexpr float AMBIGUOUS_WIDE_CELLS = 1.1f;
// A glyph at most this much wider than its cells (pixels) is not shrunk: hinting rounds
// advances up by up to a pixel, and side bearings keep such a glyph's ink inside its cells.
constexpr float OVERHANG_PIXELS = 1.0f;

// Keeps the top line in place when the column count changes: the view scrolls to the same
// fraction of the same line under the new wrap.
double carry_scroll(const TextLayoutCache& cache, int old_columns, const TextWrap& now) {
    const TextWrap* before = nullptr;
    for (const TextWrap& wrap : cache.wraps)
        if (wrap.columns == old_columns) before = &wrap;
    if (before == nullptr || before->total_rows() == 0 || now.total_rows() == 0) return cache.scroll.position;
    const double row = std::min(cache.scroll.position, static_cast<double>(before->total_rows() - 1));
    const std::size_t line = before->rows.line_of_row(static_cast<std::uint64_t>(row));
    const double old_rows = static_cast<double>(before->rows.rows_of(line));
    const double fraction = (row - static_cast<double>(before->rows.rows_before(line))) / old_rows;
    const double new_rows = static_cast<double>(now.rows.rows_of(line));
    return static_cast<double>(now.rows.rows_before(line)) + fraction * new_rows;
}

// A glyph in its cells, `room` pixels wide from `at`: centred when it is narrower (a wide
// character, a fallback face's narrow glyph), drawn smaller on the same baseline when it is
// wider, so it never runs into its neighbours.
void draw_in_cells(ImDrawList& painter, ImFont& font, float size, ImVec2 at, float room, const ImFontGlyph& glyph, ImWchar shown, ImU32 colour) {
    const float scale = size / font.FontSize;
    const float advance = glyph.AdvanceX * scale;
    if (advance > room + OVERHANG_PIXELS) {
        const float shrink = room / advance;
        at.y += font.Ascent * scale * (1.0f - shrink);
        font.RenderChar(&painter, size * shrink, at, colour, shown);
        return;
    }
    at.x += std::max(0.0f, room - advance) * 0.5f;
    font.RenderChar(&painter, size, at, colour, shown);
}

void draw_rows(FontLibrary& fonts, std::string_view text, const TextLineIndex& index, const TextWrap& wrap, ImFont& font, float size,
               ImVec2 origin, float cell, float line_height, std::uint64_t first_row, std::uint64_t row_count) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 control_colour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const float scale = size / font.FontSize;

    RowCursor row = locate_row(text, index, wrap, first_row);
    for (std::uint64_t i = 0; i < row_count; ++i) {
        if (i > 0) row = next_row(text, index, wrap, row);
        const float y = origin.y + static_cast<float>(i) * line_height;
        int marks = 0;
        for_each_cell(text, row, [&](char32_t c, int column, int cells) {
            if (cells > 0) {
                marks = 0;
            } else if (column == 0 || ++marks > MAX_MARKS_PER_CELL) {
                return;  // at a row's start a mark's base is on the row above: nothing to sit on here
            }
            if (c == U' ' || c == U'\t') return;
            float x = origin.x + static_cast<float>(column) * cell;
            if (is_caret_control(c)) {
                font.RenderChar(&painter, size, ImVec2(x, y), control_colour, '^');
                font.RenderChar(&painter, size, ImVec2(x + cell, y), control_colour, static_cast<ImWchar>(c == 0x7F ? '?' : c + 0x40));
                return;
            }
            const char32_t shown = display_character(c);
            fonts.note_drawn_code_point(shown, &font);
            const ImFontGlyph* glyph = font.FindGlyph(static_cast<ImWchar>(shown));
            if (glyph == nullptr) return;
            const ImU32 colour = shown != c ? control_colour : text_colour;
            if (cells == 0) {
                x -= cell - (cell - (glyph->X1 - glyph->X0) * scale) * 0.5f + glyph->X0 * scale;  // marks over the previous cell
                font.RenderChar(&painter, size, ImVec2(x, y), colour, static_cast<ImWchar>(shown));
                return;
            }
            draw_in_cells(painter, font, size, ImVec2(x, y), static_cast<float>(cells) * cell, *glyph, static_cast<ImWchar>(shown), colour);
        });
    }
}

// When the font bakes characters as they are shown (a document with tens of thousands of
// distinct characters), the rows just above and below the view join the next rebuild, so
// scrolling a few rows rarely needs a rebuild of its own.
void note_rows_nearby(FontLibrary& fonts, std::string_view text, const TextLineIndex& index, const TextWrap& wrap, const ImFont& font,
                      std::uint64_t first_row, std::uint64_t row_count) {
    if (!fonts.bakes_on_demand() || row_count == 0) return;
    const std::uint64_t margin = std::max<std::uint64_t>(4, row_count / 4);
    const auto note = [&](std::uint64_t from, std::uint64_t to) {
        if (from >= to) return;
        RowCursor row = locate_row(text, index, wrap, from);
        for (std::uint64_t r = from; r < to; ++r) {
            if (r > from) row = next_row(text, index, wrap, row);
            for_each_cell(text, row, [&](char32_t c, int, int) {
                if (!is_caret_control(c)) fonts.note_nearby_code_point(display_character(c), &font);
            });
        }
    };
    const std::uint64_t total = wrap.total_rows();
    note(first_row > margin ? first_row - margin : 0, first_row);
    note(std::min(total, first_row + row_count), std::min(total, first_row + row_count + margin));
}

// Cells follow the face: the ambiguous-width characters it draws wide take two. The set is
// measured once per font set; a document builds its table from it the first time it is shown.
void use_font_cell_widths(FontLibrary& fonts, TextLayoutCache& cache) {
    if (cache.widths != nullptr && cache.widths_key == fonts.definitions_id()) return;
    set_cell_widths(cache, std::make_shared<const CellWidths>(fonts.ambiguous_wider_than(FontFace::Monospace, AMBIGUOUS_WIDE_CELLS)));
    cache.widths_key = fonts.definitions_id();
}

// The line index, built the first time the text is shown (unless its reader builds it as it
// reads), and the characters it found noted for the font once: a whole text's at once, a
// growing text's as they come.
void index_text_once(FontLibrary& fonts, std::string_view text, TextLineIndex& index) {
    if (!index.built) build_line_index(text, index);
    if (!index.characters_noted && index.characters) {
        index.characters->for_each([&](char32_t c) {
            if (c >= 0x80) fonts.note_code_point(c);
        });
        index.characters_noted = true;
    }
    for (const char32_t c : index.unnoted)
        if (c >= 0x80) fonts.note_code_point(c);
    index.unnoted.clear();
}

// While the text grows, End keeps the view at the end of what has been read so far: the
// position follows each new line until the user scrolls away from the end.
void follow_the_end(const Frame& frame, TextLayoutCache& cache, double max_position, bool before_input) {
    if (!cache.index.growing) {
        cache.follow_end = false;
    } else if (before_input) {
        if (cache.follow_end) cache.scroll.position = max_position;
    } else {
        cache.follow_end = key_pressed(frame, Key::End) || (cache.follow_end && cache.scroll.position >= max_position);
    }
}

}  // namespace

void show_text_grid(Frame& frame, std::string_view text, TextLayoutCache& cache, float points, const ViewArea& view) {
    index_text_once(frame.fonts, text, cache.index);
    use_font_cell_widths(frame.fonts, cache);

    ImFont* font = frame.fonts.get(FontFace::Monospace, points);
    const float size = frame.fonts.pixel_size(points);
    const ImFontGlyph* cell_glyph = font->FindGlyph('M');  // a monospace face: every narrow glyph is this wide
    const float cell = std::max(1.0f, (cell_glyph != nullptr ? cell_glyph->AdvanceX : font->FontSize * 0.6f) * size / font->FontSize);
    const float line_height = std::round(size * 1.2f);

    // The box: framed, 4 points of margin left and right and 2 top and bottom, the scroll bar
    // inside its right edge, at least MIN_BOX_ROWS rows high: in a shorter view it runs on
    // below the window's edge, which cuts it off.
    const ImVec2 pad(frame.px(4.0f), frame.px(2.0f));
    const ViewArea area{view.min, ImVec2(view.max.x, std::max(view.max.y, view.min.y + MIN_BOX_ROWS * line_height + 2.0f * pad.y))};
    const float bar_width = frame.px(SCROLL_BAR_POINTS);
    const ImVec2 text_min(area.min.x + pad.x, area.min.y + pad.y);
    const ImVec2 text_max(area.max.x - pad.x - bar_width, area.max.y - pad.y);
    const float text_width = std::max(0.0f, text_max.x - text_min.x);
    const float text_height = std::max(0.0f, text_max.y - text_min.y);
    // With the status line shown, the end of the text scrolls up clear of it and the scroll
    // bar stops above it; the page keeps at least one row.
    const float status_top = view.status_band > 0.0f ? view.max.y - view.status_band : area.max.y;
    const float open_height = std::clamp(status_top - text_min.y, std::min(line_height, text_height), text_height);
    const int columns = std::max(1, static_cast<int>(std::floor(text_width / cell)));

    const int old_columns = cache.scroll_columns;
    const TextWrap& wrap = wrap_for(text, cache, columns);
    if (old_columns != 0 && old_columns != columns) cache.scroll.position = carry_scroll(cache, old_columns, wrap);
    cache.scroll_columns = columns;

    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(area.min, area.max, ImGui::GetColorU32(ImGuiCol_FrameBg));

    ImGui::SetCursorScreenPos(area.min);
    ImGui::InvisibleButton("##text_grid", ImVec2(std::max(1.0f, area.size().x - bar_width), std::max(1.0f, area.size().y)));
    const bool hovered = ImGui::IsItemHovered();

    const double page_rows = static_cast<double>(open_height / line_height);
    const ScrollExtent extent{static_cast<double>(wrap.total_rows()), page_rows, 1.0, std::max(1.0, page_rows - 1.0), line_height};
    const ViewArea bar{ImVec2(area.max.x - bar_width, area.min.y), ImVec2(area.max.x, std::clamp(status_top, area.min.y, area.max.y))};
    const double max_position = std::max(0.0, extent.total - extent.page);
    follow_the_end(frame, cache, max_position, true);
    scroll_area(frame, cache.scroll, extent, ScrollPointer{hovered, hovered}, bar, "##text_scroll");
    follow_the_end(frame, cache, max_position, false);

    if (wrap.total_rows() > 0) {
        const auto first_row = static_cast<std::uint64_t>(std::floor(cache.scroll.position));
        const float offset = static_cast<float>(cache.scroll.position - static_cast<double>(first_row)) * line_height;
        const auto rows_shown = static_cast<std::uint64_t>(std::ceil((text_height + offset) / line_height)) + 1;
        const std::uint64_t row_count = std::min(rows_shown, wrap.total_rows() - first_row);
        // Glyphs sit in the middle of the taller line box.
        const ImVec2 origin(text_min.x, text_min.y - offset + std::round((line_height - size) * 0.5f));
        painter.PushClipRect(text_min, text_max, true);
        draw_rows(frame.fonts, text, cache.index, wrap, *font, size, origin, cell, line_height, first_row, row_count);
        note_rows_nearby(frame.fonts, text, cache.index, wrap, *font, first_row, row_count);
        painter.PopClipRect();
    }
}

