/*
 * Paints a two-tone checkerboard over the visible part of a rectangle. The area is first cut to
 * the clip rectangle, while squares are still counted from the uncut corner.
 */
#include "viewer/img/checkerboard.h"

#include <algorithm>
#include <cmath>

void draw_checkerboard(ImDrawList& painter, ImVec2 min, ImVec2 max, float cell) {
    const ImVec2 clip_min = painter.GetClipRectMin(), clip_max = painter.GetClipRectMax();
    const ImVec2 lo(std::max(min.x, clip_min.x), std::max(min.y, clip_min.y));
    const ImVec2 hi(std::min(max.x, clip_max.x), std::min(max.y, clip_max.y));
    // Written as a negation so that a NaN cell size returns too, before the divisions below.
    if (!(cell > 0.0f) || lo.x >= hi.x || lo.y >= hi.y) return;
    // One light rectangle, then the dark squares over it: half the squares' worth of vertices.
    painter.AddRectFilled(lo, hi, CHECKER_LIGHT);
    const long first_column = std::lround(std::floor((lo.x - min.x) / cell));
    const long first_row = std::lround(std::floor((lo.y - min.y) / cell));
    for (long row = first_row;; ++row) {
        const float top = min.y + static_cast<float>(row) * cell;
        if (top >= hi.y) break;
        // Dark squares have an even column plus row. From first_column 3, row 2 starts at 4 and
        // row 3 at 3.
        for (long column = first_column + ((first_column + row) & 1);; column += 2) {
            const float left = min.x + static_cast<float>(column) * cell;
            if (left >= hi.x) break;
            painter.AddRectFilled(ImVec2(std::max(left, lo.x), std::max(top, lo.y)),
                                  ImVec2(std::min(left + cell, hi.x), std::min(top + cell, hi.y)), CHECKER_DARK);
        }
    }
}
