#pragma once
// A vertical scroll bar for views that scroll by their own arithmetic (positions in rows or
// pixels as doubles), where ImGui's float window scrolling would lose precision on long files.

#include <imgui.h>

inline constexpr float SCROLL_BAR_POINTS = 12.0f;

struct ScrollBarRect {
    ImVec2 min;
    ImVec2 max;
};

// Draws the bar and lets the user drag the thumb or click the track. `position` runs from 0
// to total - page, in the same unit as total and page.
void scroll_bar(const ScrollBarRect& rect, const char* id, double total, double page, double& position, bool& dragging);
