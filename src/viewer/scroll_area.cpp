/*
 * Scrolls a view by wheel, keys, content drag and scroll bar, all acting on one ScrollState. The
 * position is kept in content units, and unit_pixels converts pointer movement into them. Each
 * frame, scroll_area applies a pending jump, then the input, clamps the result, and lets the bar
 * change it before storing it as a fraction of the total. It returns the content drag in pixels,
 * whose x part suits the drag_x of scroll_sideways, which does the same for the horizontal axis
 * without keys or pending jumps.
 */
#include "viewer/scroll_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "viewer/input.h"

namespace {

// Returns the content drag of this frame, in pixels.
ImVec2 apply_scroll_input(const Frame& frame, ScrollState& state, const ScrollExtent& extent, ScrollPointer pointer,
                          double max_position) {
    // A wheel turned up is positive and moves towards the start, hence the minus. The position may
    // leave its range in this function; scroll_area clamps it afterwards.
    if (pointer.over_view) state.position -= static_cast<double>(ImGui::GetIO().MouseWheel) * WHEEL_LINES * extent.line;
    if (key_pressed(frame, Key::Down)) state.position += extent.line;
    if (key_pressed(frame, Key::Up)) state.position -= extent.line;
    if (key_pressed(frame, Key::PageDown)) state.position += extent.page_step;
    if (key_pressed(frame, Key::PageUp)) state.position -= extent.page_step;
    if (key_pressed(frame, Key::Home)) state.position = 0.0;
    if (key_pressed(frame, Key::End)) state.position = max_position;
    const ImVec2 drag = content_drag_scroll(state.content_drag, pointer.over_content);
    if (extent.unit_pixels > 0.0) state.position += static_cast<double>(drag.y) / extent.unit_pixels;
    return drag;
}

// Drawn in ImGui's own scroll bar colours and proportions, like the scroll bars ImGui draws
// for its windows elsewhere in the program. `axis` is 1 for a vertical bar, 0 for a
// horizontal one: the coordinate the thumb travels along.
void scroll_bar(const ViewArea& track, const char* id, ScrollState& state, const ScrollExtent& extent, double max_position,
                std::size_t axis) {
    const float track_length = track.max[axis] - track.min[axis];
    const float thickness = track.max[1 - axis] - track.min[1 - axis];
    // Content that fits gets no bar. Past this point max_position and extent.total are safe to
    // divide by.
    if (max_position <= 0.0 || track_length <= 0.0f || thickness <= 0.0f) return;
    const ImRect rect(track.min, track.max);
    const ImGuiID item = ImGui::GetID(id);
    ImGui::ItemAdd(rect, item);
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(rect, item, &hovered, &held, ImGuiButtonFlags_PressedOnClick);

    // The thumb covers the share of the track that the page has of the total: a 200 pixel track
    // with page 50 of total 400 gives 25 pixels. Very long content still leaves a thumb of
    // GrabMinSize, or of the whole track if that is shorter.
    const float thumb_length = std::clamp(static_cast<float>(track_length * extent.page / extent.total),
                                          std::min(ImGui::GetStyle().GrabMinSize, track_length), track_length);
    const double travel = track_length - thumb_length;
    // A lambda because the position can change below. With travel 175 and max_position 350,
    // position 175 puts the thumb 87.5 pixels along.
    const auto thumb_start = [&] { return track.min[axis] + static_cast<float>(state.position / max_position * travel); };
    const float pointer = ImGui::GetIO().MousePos[axis];
    // The content drag was handled earlier in the frame and may have taken the same press;
    // clearing it keeps one pointer movement from scrolling twice.
    if (held) state.content_drag = ContentDrag::None;
    if (pressed) {
        const float start = thumb_start();
        // A press beside the thumb centres the thumb on the pointer, and one on the thumb moves
        // nothing. In the 200 pixel example, pressing at 100 gives (100 - 12.5) / 175 * 350 = 175.
        if ((pointer < start || pointer > start + thumb_length) && travel > 0.0)
            state.position = std::clamp((pointer - track.min[axis] - thumb_length * 0.5) / travel * max_position, 0.0, max_position);
        state.drag_start_position = state.position;
        state.drag_start_pointer = pointer;
    } else if (held && travel > 0.0) {
        // Measured from the press, not from the last frame, so a pointer that overshoots the
        // track's end and returns finds the thumb where it held it.
        const double moved = (pointer - state.drag_start_pointer) / travel * max_position;
        state.position = std::clamp(state.drag_start_position + moved, 0.0, max_position);
    }

    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(track.min, track.max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
    const ImGuiCol colour = held ? ImGuiCol_ScrollbarGrabActive : hovered ? ImGuiCol_ScrollbarGrabHovered : ImGuiCol_ScrollbarGrab;
    const float inset = std::min(2.0f, thickness * 0.25f);
    ImVec2 thumb_min(track.min.x + inset, track.min.y + inset);
    ImVec2 thumb_max(track.max.x - inset, track.max.y - inset);
    thumb_min[axis] = thumb_start() + inset;
    thumb_max[axis] = thumb_start() + thumb_length - inset;
    painter.AddRectFilled(thumb_min, thumb_max, ImGui::GetColorU32(colour), ImGui::GetStyle().ScrollbarRounding);
}

}  // namespace

// Follows a left-button drag from None through Pressed to Moving and returns the scroll it causes,
// opposite to the pointer: moving up 10 pixels gives y = +10.
ImVec2 content_drag_scroll(ContentDrag& drag, bool over_content) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.MouseDown[ImGuiMouseButton_Left]) {
        drag = ContentDrag::None;
        return ImVec2(0.0f, 0.0f);
    }
    // Where the press happened decides the whole drag: one begun outside the content stays None
    // even if the pointer later moves over it.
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

ImVec2 scroll_area(const Frame& frame, ScrollState& state, const ScrollExtent& extent, ScrollPointer pointer, const ViewArea& bar,
                   const char* bar_id) {
    // A negative value means no jump is pending. It is applied before the input, so this frame's
    // keys and wheel add to it: 0.25 of a total of 400 starts from 100.
    if (state.pending_fraction >= 0.0) {
        state.position = state.pending_fraction * extent.total;
        state.pending_fraction = -1.0;
    }
    const double max_position = std::max(0.0, extent.total - extent.page);
    const ImVec2 drag = apply_scroll_input(frame, state, extent, pointer, max_position);
    state.position = std::clamp(state.position, 0.0, max_position);
    scroll_bar(bar, bar_id, state, extent, max_position, 1);
    // Taken after the bar, which may have moved the position. Empty content gives 0 instead of a
    // division by zero.
    state.fraction = extent.total > 0.0 ? state.position / extent.total : 0.0;
    return drag;
}

void scroll_sideways(ScrollState& state, const ScrollExtent& extent, bool over_view, float drag_x, const ViewArea& bar,
                     const char* bar_id) {
    const ImGuiIO& io = ImGui::GetIO();
    if (over_view) {
        // With Shift held, the vertical wheel counts as sideways notches too.
        const float notches = io.MouseWheelH + (io.KeyShift ? io.MouseWheel : 0.0f);
        state.position -= static_cast<double>(notches) * WHEEL_LINES * extent.line;
    }
    if (extent.unit_pixels > 0.0) state.position += static_cast<double>(drag_x) / extent.unit_pixels;
    const double max_position = std::max(0.0, extent.total - extent.page);
    // Clamped before the bar is drawn, so the thumb stays within its track.
    state.position = std::clamp(state.position, 0.0, max_position);
    scroll_bar(bar, bar_id, state, extent, max_position, 0);
    state.fraction = extent.total > 0.0 ? state.position / extent.total : 0.0;
}
