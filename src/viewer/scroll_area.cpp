#include "viewer/scroll_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "viewer/input.h"

namespace {

void apply_scroll_input(const Frame& frame, ScrollState& state, const ScrollExtent& extent, ScrollPointer pointer,
                        double max_position) {
    if (pointer.over_view) state.position -= static_cast<double>(ImGui::GetIO().MouseWheel) * WHEEL_LINES * extent.line;
    if (key_pressed(frame, Key::Down)) state.position += extent.line;
    if (key_pressed(frame, Key::Up)) state.position -= extent.line;
    if (key_pressed(frame, Key::PageDown)) state.position += extent.page_step;
    if (key_pressed(frame, Key::PageUp)) state.position -= extent.page_step;
    if (key_pressed(frame, Key::Home)) state.position = 0.0;
    if (key_pressed(frame, Key::End)) state.position = max_position;
    if (extent.unit_pixels > 0.0)
        state.position += static_cast<double>(content_drag_scroll(state.content_drag, pointer.over_content).y) / extent.unit_pixels;
}

// Drawn in ImGui's own scroll bar colours and proportions, like the scroll bars ImGui draws
// for its windows elsewhere in the program.
void scroll_bar(const ViewArea& track, const char* id, ScrollState& state, const ScrollExtent& extent, double max_position) {
    const float track_height = track.max.y - track.min.y;
    const float width = track.max.x - track.min.x;
    if (max_position <= 0.0 || track_height <= 0.0f || width <= 0.0f) return;
    const ImRect rect(track.min, track.max);
    const ImGuiID item = ImGui::GetID(id);
    ImGui::ItemAdd(rect, item);
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(rect, item, &hovered, &held, ImGuiButtonFlags_PressedOnClick);

    const float thumb_height = std::clamp(static_cast<float>(track_height * extent.page / extent.total),
                                          std::min(ImGui::GetStyle().GrabMinSize, track_height), track_height);
    const double travel = track_height - thumb_height;
    const auto thumb_top = [&] { return track.min.y + static_cast<float>(state.position / max_position * travel); };
    const float pointer = ImGui::GetIO().MousePos.y;
    if (held) state.content_drag = ContentDrag::None;
    if (pressed) {
        const float top = thumb_top();
        if ((pointer < top || pointer > top + thumb_height) && travel > 0.0)
            state.position = std::clamp((pointer - track.min.y - thumb_height * 0.5) / travel * max_position, 0.0, max_position);
        state.drag_start_position = state.position;
        state.drag_start_pointer = pointer;
    } else if (held && travel > 0.0) {
        const double moved = (pointer - state.drag_start_pointer) / travel * max_position;
        state.position = std::clamp(state.drag_start_position + moved, 0.0, max_position);
    }

    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(track.min, track.max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    const ImGuiCol colour = held ? ImGuiCol_ScrollbarGrabActive : hovered ? ImGuiCol_ScrollbarGrabHovered : ImGuiCol_ScrollbarGrab;
    const float inset = std::min(2.0f, width * 0.25f);
    const float top = thumb_top();
    painter.AddRectFilled(ImVec2(track.min.x + inset, top + inset), ImVec2(track.max.x - inset, top + thumb_height - inset),
                          ImGui::GetColorU32(colour), ImGui::GetStyle().ScrollbarRounding);
}

}  // namespace

ImVec2 content_drag_scroll(ContentDrag& drag, bool over_content) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.MouseDown[ImGuiMouseButton_Left]) {
        drag = ContentDrag::None;
        return ImVec2(0.0f, 0.0f);
    }
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) drag = over_content ? ContentDrag::Pressed : ContentDrag::None;
    if (drag == ContentDrag::Pressed && ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left)) {
        // The first move takes the whole way from the press, so the content stays under the
        // pointer as if the threshold had not held it back.
        drag = ContentDrag::Moving;
        const ImVec2 from = io.MouseClickedPos[ImGuiMouseButton_Left];
        return ImVec2(from.x - io.MousePos.x, from.y - io.MousePos.y);
    }
    if (drag == ContentDrag::Moving) return ImVec2(-io.MouseDelta.x, -io.MouseDelta.y);
    return ImVec2(0.0f, 0.0f);
}

void scroll_area(const Frame& frame, ScrollState& state, const ScrollExtent& extent, ScrollPointer pointer, const ViewArea& bar,
                 const char* bar_id) {
    if (state.pending_fraction >= 0.0) {
        state.position = state.pending_fraction * extent.total;
        state.pending_fraction = -1.0;
    }
    const double max_position = std::max(0.0, extent.total - extent.page);
    apply_scroll_input(frame, state, extent, pointer, max_position);
    state.position = std::clamp(state.position, 0.0, max_position);
    scroll_bar(bar, bar_id, state, extent, max_position);
    state.fraction = extent.total > 0.0 ? state.position / extent.total : 0.0;
}
