#pragma once
// One-line cell texts: only the part that can show is measured, noted for the glyph atlas
// and drawn, so a cell of a hundred megabytes costs what its visible characters cost. Characters
// of no width (combining marks) count too: a cell ends after a few hundred of them, and only
// a few are drawn over any one character. Line breaks and other control characters show as
// spaces: a cell always stays on its row. A text too wide for its cell ends (or, drawn from the
// right, begins) with "…" after the last whole character that fits.

#include <string>
#include <string_view>

#include <imgui.h>

#include "toolkit/font_library.h"

struct CellFont {
    ImFont* font = nullptr;
    float size = 0.0f;  // pixels
};

class CellPainter {
public:
    CellPainter(ImDrawList& painter, FontLibrary& fonts) : painter_(painter), fonts_(fonts) {}

    // Draws `text` with its top at `y` between `left` and `right`, against the left edge or
    // the right one; glyphs outside [left, right] and outside `clip` are cut. Returns whether
    // the text did not fit (and shows the ellipsis).
    bool draw(const CellFont& font, std::string_view text, float left, float right, float y, bool align_right,
              ImU32 colour, const ImVec4& clip);

    // The characters the last draw() put on screen.
    const std::string& last_drawn() const { return shown_; }

    // Width of `text` in pixels, measured no further than `limit`.
    float measure(const CellFont& font, std::string_view text, float limit);

private:
    // Fills shown_ with the visible head (or tail) of `text` no wider than `limit` when
    // `strict`, else just past it; returns its width.
    float take_visible(const CellFont& font, std::string_view text, float limit, bool from_end, bool strict);

    ImDrawList& painter_;
    FontLibrary& fonts_;
    std::string shown_;  // reused from cell to cell
};
