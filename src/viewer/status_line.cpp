#include "viewer/status_line.h"

#include <algorithm>
#include <cstdio>

#include "core/texts.h"
#include "toolkit/font_library.h"

std::string format_file_size(std::uint64_t bytes) {
    char text[64];
    // printf rounds the exact binary value of the double, ties to even: 1280 B is 1.25 KB
    // exactly and prints 1.2 KB.
    if (bytes >= 1048576) {
        std::snprintf(text, sizeof text, FILE_SIZE_MB_FORMAT, static_cast<double>(bytes) / 1048576.0);
    } else if (bytes >= 1024) {
        std::snprintf(text, sizeof text, FILE_SIZE_KB_FORMAT, static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, FILE_SIZE_BYTES_FORMAT, static_cast<unsigned long long>(bytes));
    }
    return text;
}

namespace {

// Points between the view area's corner and the text, and around the text inside its box.
constexpr float STATUS_MARGIN_POINTS = 8.0f;
constexpr float STATUS_PAD_X_POINTS = 4.0f;
constexpr float STATUS_PAD_Y_POINTS = 2.0f;

}  // namespace

void draw_status_line(Frame& frame, ImDrawList& painter, ImVec2 corner, std::string_view text) {
    frame.fonts.note_drawn_text(text);
    ImFont* font = frame.fonts.get(FontFace::Proportional, STATUS_FONT_POINTS);
    const float size = frame.fonts.pixel_size(STATUS_FONT_POINTS);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 text_size = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);  // one line: as high as `size`

    const float margin = frame.px(STATUS_MARGIN_POINTS);
    const ImVec2 text_max(corner.x - margin, corner.y - margin);
    const ImVec2 text_min(text_max.x - text_size.x, text_max.y - text_size.y);
    const ImVec2 pad(frame.px(STATUS_PAD_X_POINTS), frame.px(STATUS_PAD_Y_POINTS));
    painter.AddRectFilled(ImVec2(text_min.x - pad.x, text_min.y - pad.y), ImVec2(text_max.x + pad.x, text_max.y + pad.y),
                          STATUS_BOX_COLOUR, frame.px(3.0f));
    painter.AddText(font, size, text_min, STATUS_TEXT_COLOUR, begin, end);
}

float status_line_band(const Frame& frame) {
    return frame.px(STATUS_MARGIN_POINTS) + frame.fonts.pixel_size(STATUS_FONT_POINTS) + frame.px(STATUS_PAD_Y_POINTS);
}

void draw_status_line_over(Frame& frame, const ViewArea& area, std::string_view text) {
    // ImGui paints a window's own list before its child windows, in the order they were
    // begun: a child begun after the view's content is painted after all of it. It takes no
    // input, so the view under it keeps the pointer.
    constexpr ImGuiWindowFlags OVERLAY_FLAGS = ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground |
                                               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                               ImGuiWindowFlags_NoFocusOnAppearing;
    const ImVec2 size(std::max(1.0f, area.size().x), std::max(1.0f, area.size().y));  // 0 would mean "all that is left"
    ImGui::SetCursorScreenPos(area.min);
    ImGui::BeginChild("##status_line", size, false, OVERLAY_FLAGS);
    draw_status_line(frame, *ImGui::GetWindowDrawList(), area.max, text);
    ImGui::EndChild();
}
