/*
 * Adds ImGui's remaining size to its cursor position, leaving status_band at 0.
 */
#include "viewer/view_area.h"

ViewArea remaining_view_area() {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    return ViewArea{min, ImVec2(min.x + available.x, min.y + available.y)};
}
