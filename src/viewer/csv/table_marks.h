#pragma once
// What the table draws under a cell's text besides its stripe: the selection's tint and the
// find bar's matches (the current one brighter), and how the view follows the current match
// and the pointer's clicks on body cells.

#include <string_view>

#include <imgui.h>

#include "viewer/csv/cell_painter.h"
#include "viewer/csv/csv_doc.h"

// Where one cell is drawn this frame, in screen pixels.
struct CellPlace {
    CsvCell cell;
    float shown_left = 0.0f;   // the part of the cell that shows
    float shown_right = 0.0f;
    float text_left = 0.0f;    // the room its text is drawn in
    float text_right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    bool align_right = false;
};

// Tints the cell when selected and fills its matches. `raw` is the cell's text, `shown` what
// the table draws of it: where they are the same bytes the matched ones are filled, where the
// cell is drawn reformatted (a money column) the text as a whole.
void draw_cell_marks(ImDrawList& painter, CellPainter& cells, const CellFont& font, const CsvDoc& csv, const CellPlace& place,
                     std::string_view raw, std::string_view shown);

// Where the table must scroll so that the current match shows, when the find bar has just
// made one current: rows (0 = the first body row) and the sideways offset in pixels, each
// moved only as far as it takes, and only when the match is not in sight already.
struct RevealTarget {
    double row_position = 0.0;
    float sideways_pixels = 0.0f;
};
struct RevealView {
    double row_position = 0.0;   // as it stands
    double visible_rows = 0.0;
    float sideways_pixels = 0.0f;
    float page_pixels = 0.0f;    // the scrolled columns' room across
    float column_left = 0.0f;    // the match's column among the scrolled ones, pixels; pinned: not scrolled
    float column_width = 0.0f;
    bool column_pinned = false;
};
RevealTarget reveal_target(const RevealView& view, std::uint64_t find_row);
