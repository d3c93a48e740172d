#pragma once
// What shows through the transparent parts of a picture: a grey checkerboard, so that dark
// and light content alike stay visible on the window's dark background.

#include <imgui.h>

inline constexpr float CHECKER_CELL_POINTS = 8.0f;
inline constexpr ImU32 CHECKER_LIGHT = IM_COL32(204, 204, 204, 255);
inline constexpr ImU32 CHECKER_DARK = IM_COL32(153, 153, 153, 255);

// Fills the rectangle `min`..`max` (ImGui pixels) with squares `cell` pixels wide, counted from
// `min`, so the pattern moves with the picture. Only the part inside the painter's clip
// rectangle is drawn: a picture zoomed far in costs no more than the window's area.
void draw_checkerboard(ImDrawList& painter, ImVec2 min, ImVec2 max, float cell);
