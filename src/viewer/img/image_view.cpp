#include "viewer/img/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "codec/quarter_turn.h"
#include "viewer/img/checkerboard.h"
#include "viewer/input.h"
#include "viewer/status_line.h"
#include "viewer/tiled_texture.h"
#include "viewer/view_area.h"

namespace {

// Converting a NaN or out-of-range float to an integer is undefined, so those are caught first.
// The limit rounds to 2^32 as a float, and anything from there up gives the largest value.
std::uint32_t to_u32(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(value);
}

void refit(ImageDoc& document, ImVec2 area) {
    document.zoom = fit_zoom(area.x, area.y, document.display_width, document.display_height);
    document.pan = Vec2{};
}

// The picture stays on the GPU as loaded; a turn only changes the sides it is drawn with.
void take_turned_size(ImageDoc& document) {
    // Sides are taken from the unturned texture, not from the current display size, so repeated
    // turns cannot swap them twice.
    const bool swap = turn_swaps_sides(document.rotation);
    document.display_width = static_cast<float>(swap ? document.texture.height : document.texture.width);
    document.display_height = static_cast<float>(swap ? document.texture.width : document.texture.height);
}

// A picture still decoding: its preview stretched over the whole picture, then the rows on the
// GPU so far. Those stop half a row short of the last one given: linear filtering in the lower
// half of a row reads the next, whose pixels are not there yet. The preview's sides are the
// picture's divided and rounded up, so it is stretched by its width; it is a fraction of a
// preview pixel off at the far edge, until the rows cover it.
void draw_growing_picture(Frame& frame, const ImageDoc& document, ImVec2 origin, float zoom, TileDrawing how) {
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const TiledTexture& texture = document.texture;
    const float width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
    const ImVec2 end(origin.x + zoom * document.display_width, origin.y + zoom * document.display_height);
    if (document.preview.valid()) {
        painter.PushClipRect(origin, end, true);
        const float stretch = zoom * width / static_cast<float>(document.preview.width);
        draw_tiled_texture(frame.textures, painter, document.preview, origin, stretch, TileDrawing{how.rotation, false});
        painter.PopClipRect();
    }
    if (document.rows_shown == 0) return;
    const float rows = document.rows_shown >= texture.height ? height : static_cast<float>(document.rows_shown) - 0.5f;
    const TurnedPoint a = turn_point(0.0f, 0.0f, width, height, how.rotation);
    const TurnedPoint b = turn_point(width, rows, width, height, how.rotation);
    painter.PushClipRect(ImVec2(origin.x + zoom * std::min(a.x, b.x), origin.y + zoom * std::min(a.y, b.y)),
                         ImVec2(origin.x + zoom * std::max(a.x, b.x), origin.y + zoom * std::max(a.y, b.y)), true);
    if (document.image.has_alpha) draw_checkerboard(painter, origin, end, frame.px(CHECKER_CELL_POINTS));
    draw_tiled_texture(frame.textures, painter, texture, origin, zoom, how);
    painter.PopClipRect();
}

// `centre` in ImGui pixels; zoom and pan are in points, scaled by the UI scale here.
void draw_picture(Frame& frame, const ImageDoc& document, ImVec2 centre) {
    if (!document.texture.valid() || document.display_width <= 0.0f || document.display_height <= 0.0f) return;
    const float zoom = frame.px(document.zoom);
    const ImVec2 origin(centre.x + frame.px(document.pan.x) - zoom * document.display_width / 2.0f,
                        centre.y + frame.px(document.pan.y) - zoom * document.display_height / 2.0f);
    const TileDrawing how{document.rotation, document.zoom > NEAREST_ABOVE_ZOOM};
    if (document.growth) return draw_growing_picture(frame, document, origin, zoom, how);
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    if (document.image.has_alpha) {
        const ImVec2 end(origin.x + zoom * document.display_width, origin.y + zoom * document.display_height);
        draw_checkerboard(painter, origin, end, frame.px(CHECKER_CELL_POINTS));
    }
    draw_tiled_texture(frame.textures, painter, document.texture, origin, zoom, how);
}

}  // namespace

float fit_zoom(float area_width, float area_height, float picture_width, float picture_height) {
    const float across = area_width / picture_width;
    const float down = area_height / picture_height;
    // std::min would return a NaN held in its first argument, hence the explicit tests. An 800×600
    // area with a 1600×900 picture gives 0.5 and 0.667, so 0.5 fits both ways.
    if (std::isnan(across)) return down;
    if (std::isnan(down)) return across;
    return std::min(across, down);
}

std::string image_status_text(const ImageDoc& document) {
    std::string text = std::to_string(to_u32(document.display_width)) + "×" + std::to_string(to_u32(document.display_height));
    char zoom[64];
    std::snprintf(zoom, sizeof zoom, "  %.0f%%", static_cast<double>(document.zoom) * 100.0);
    text += zoom;
    if (document.rotation != 0) text += "  " + std::to_string(document.rotation) + "°";
    return text + "  " + format_file_size(document.file_size);
}

std::string show_image_view(Frame& frame, ImageDoc& document, const ViewArea& area) {
    // Zoom and pan live in points; ImGui works in pixels.
    const float scale = frame.ui_scale > 0.0f ? frame.ui_scale : 1.0f;
    const ImVec2 size(area.size().x / scale, area.size().y / scale);
    const ImVec2 centre((area.min.x + area.max.x) / 2.0f, (area.min.y + area.max.y) / 2.0f);

    // A negative zoom marks a picture not fitted yet. This must come before the wheel code, which
    // multiplies the current zoom.
    if (document.zoom < 0.0f) refit(document, size);
    const TurnKeys keys = apply_turn_keys(frame, document.rotation);
    // The new sides must be in place before refit, which divides by them. F refits even an upright
    // picture, where nothing has turned.
    if (keys.turned) take_turned_size(document);
    if (keys.turned || keys.reset) refit(document, size);

    // One region over the whole area, sensing drags; ImGui wants a non-empty item.
    ImGui::SetCursorScreenPos(area.min);
    ImGui::InvisibleButton("##image_view", ImVec2(std::max(area.size().x, 1.0f), std::max(area.size().y, 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft);
    const ImGuiIO& io = ImGui::GetIO();
    // The flag keeps the wheel working while another item is held active.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    // Ctrl+wheel never arrives as scrolling: the shell turns it into a zoom gesture.
    const float scroll = io.MouseWheel * WHEEL_POINTS_PER_NOTCH;
    if (scroll != 0.0f && hovered && !io.KeyCtrl) {
        const float old = document.zoom;
        // Two notches in one frame give 1.4, not 1.2 squared. Five notches back give a factor of
        // 0, which the clamp lifts to the minimum.
        document.zoom = std::clamp(old * (1.0f + WHEEL_ZOOM_PER_POINT * scroll), WHEEL_ZOOM_MIN, WHEEL_ZOOM_MAX);
        if (ImGui::IsMousePosValid() && old != 0.0f) {
            const float ratio = document.zoom / old;
            const float dx = (io.MousePos.x - centre.x) / scale, dy = (io.MousePos.y - centre.y) / scale;
            // Keeps the picture point under the pointer in place. From zoom 1 to 1.2 with pan 0
            // and dx 100, pan becomes 1.2 * -100 + 100 = -20, and that point lands at 120 - 20 =
            // 100 again. The ratio uses the clamped zoom, so at a limit the pan stays put.
            document.pan.x = ratio * (document.pan.x - dx) + dx;
            document.pan.y = ratio * (document.pan.y - dy) + dy;
        }
    }
    // The press frame's delta is the pointer's travel before the button went down.
    if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) {
        // A drag of 30 pixels at UI scale 2 moves the pan by 15 points.
        document.pan.x += io.MouseDelta.x / scale;
        document.pan.y += io.MouseDelta.y / scale;
    }

    draw_picture(frame, document, centre);
    return image_status_text(document);
}
