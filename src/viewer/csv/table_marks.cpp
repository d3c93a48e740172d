/*
 * Paints the tints under a cell's text and works out the scroll offsets that bring a match into
 * sight. draw_cell_marks lays down the selection first and the matches over it, with fill clipping
 * each to the part of the cell that shows. reveal_target draws nothing: it starts from the offsets
 * as they stand and changes one only where its row or column calls for it.
 */
#include "viewer/csv/table_marks.h"

#include <algorithm>
#include <vector>

namespace {

constexpr ImU32 MATCH_COLOUR = IM_COL32(150, 120, 20, 170);
constexpr ImU32 CURRENT_MATCH_COLOUR = IM_COL32(235, 140, 20, 230);
constexpr ImU32 SELECTION_COLOUR = IM_COL32(40, 90, 170, 110);

// With 100 to 200 shown, a mark from 180 to 260 is filled up to 200, while one from 210 to 260
// ends before it begins and is skipped.
void fill(ImDrawList& painter, const CellPlace& place, float left, float right, ImU32 colour) {
    left = std::max(left, place.shown_left);
    right = std::min(right, place.shown_right);
    if (right > left) painter.AddRectFilled(ImVec2(left, place.top), ImVec2(right, place.bottom), colour);
}

}  // namespace

void draw_cell_marks(ImDrawList& painter, CellPainter& cells, const CellFont& font, const CsvDoc& csv, const CellPlace& place,
                     std::string_view raw, std::string_view shown) {
    if (csv.selection.contains(place.cell)) fill(painter, place, place.shown_left, place.shown_right, SELECTION_COLOUR);
    const std::vector<CsvMatch>& matches = csv.find.results.matches();
    if (matches.empty()) return;
    // Zero offsets sort the key ahead of the cell's own matches, so the search lands on the first
    // of them; this needs the matches kept in row, then column order.
    const CsvMatch key{place.cell.row, static_cast<std::uint32_t>(place.cell.column), 0, 0};
    auto match = std::lower_bound(matches.begin(), matches.end(), key);
    const CsvMatch* current = csv.find.results.current();
    const float room = place.text_right - place.text_left;
    // Only the start is compared, so a shown text that is merely cut short still counts as the
    // same bytes.
    const bool same_bytes = !place.align_right && shown.data() == raw.data();
    for (; match != matches.end() && match->row == key.row && match->column == key.column; ++match) {
        const ImU32 colour = current != nullptr && *current == *match ? CURRENT_MATCH_COLOUR : MATCH_COLOUR;
        if (!same_bytes) {
            // Reformatted: the matched bytes are not where they are drawn, so the text shows found as a whole.
            const float width = cells.measure(font, shown, room);
            const float left = place.align_right ? place.text_right - width : place.text_left;
            fill(painter, place, left, left + width, colour);
            continue;
        }
        const float left = place.text_left + cells.measure(font, raw.substr(0, match->begin), room);
        const float right = place.text_left + cells.measure(font, raw.substr(0, match->end), room);
        fill(painter, place, left, std::max(right, left + 1.0f), colour);
    }
}

RevealTarget reveal_target(const RevealView& view, std::uint64_t find_row) {
    RevealTarget target{view.row_position, view.sideways_pixels};
    if (find_row > 0) {  // the header always shows
        const auto row = static_cast<double>(find_row - 1);
        // With row 10 at the top and 5.5 rows visible, row 15 ends at 16, past 15.5, so the top
        // moves to 10.5.
        const double fully_visible = std::max(1.0, view.visible_rows);
        if (row < view.row_position) target.row_position = row;
        else if (row + 1.0 > view.row_position + fully_visible) target.row_position = row + 1.0 - fully_visible;
    }
    if (!view.column_pinned) {
        const float right = view.column_left + view.column_width;
        // A column wider than the page cannot fit, so its start is what shows.
        if (view.column_left < view.sideways_pixels || view.column_width > view.page_pixels)
            target.sideways_pixels = view.column_left;
        else if (right > view.sideways_pixels + view.page_pixels)
            target.sideways_pixels = right - view.page_pixels;
    }
    return target;
}
