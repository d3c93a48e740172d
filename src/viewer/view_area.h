#pragma once

#include <imgui.h>

// A rectangle of the current window in screen pixels: where a view draws, anchors its status
// line, or puts its scroll bar.
struct ViewArea {
    ImVec2 min;
    ImVec2 max;
    // Pixels above `max.y` that the status line covers at the right (0 while it is hidden).
    // A view whose content ends at its bottom lets the end scroll clear of it.
    float status_band = 0.0f;
    ImVec2 size() const { return ImVec2(max.x - min.x, max.y - min.y); }
};

// The rectangle still free in the current window, from the cursor to the bottom-right corner.
ViewArea remaining_view_area();
