/*
 * Places an invisible ImGui button over the track and turns the pointer's y into a position, then
 * paints the track and the thumb from that position, so a drag shows in the same frame. Position
 * and drag flag live with the caller, who keeps the position in range between drags.
 */
#include "viewer/scroll_bar.h"

#include <algorithm>

void scroll_bar(const ScrollBarRect& rect, const char* id, double total, double page, double& position, bool& dragging) {
    const float track_height = rect.max.y - rect.min.y;
    const float width = rect.max.x - rect.min.x;
    // Leaving here also keeps max_position above zero for the division that places the thumb.
    if (total <= page || track_height <= 0.0f || width <= 0.0f) {
        dragging = false;
        return;
    }
    const double max_position = total - page;
    // In proportion to the page, but at least twice the bar's width: a 400-pixel track 12 wide,
    // with 100 of 10000 rows shown, gets 24 pixels instead of 4.
    const float thumb_height = std::max(std::min(width * 2.0f, track_height), static_cast<float>(track_height * page / total));
    const float travel = track_height - thumb_height;

    ImGui::SetCursorScreenPos(rect.min);
    ImGui::InvisibleButton(id, ImVec2(width, track_height));
    const bool active = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    if (active && travel > 0.0f) {
        // The thumb's centre follows the pointer, wherever on the track the drag began.
        const float centre = ImGui::GetIO().MousePos.y - rect.min.y - thumb_height * 0.5f;
        position = std::clamp(static_cast<double>(centre / travel), 0.0, 1.0) * max_position;
    }
    dragging = active;

    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(rect.min, rect.max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    const ImGuiCol thumb_colour = active ? ImGuiCol_ScrollbarGrabActive : hovered ? ImGuiCol_ScrollbarGrabHovered : ImGuiCol_ScrollbarGrab;
    const float inset = width * 0.2f;
    const float top = rect.min.y + static_cast<float>(position / max_position) * travel;
    painter.AddRectFilled(ImVec2(rect.min.x + inset, top), ImVec2(rect.max.x - inset, top + thumb_height),
                          ImGui::GetColorU32(thumb_colour), width * 0.5f);
}
