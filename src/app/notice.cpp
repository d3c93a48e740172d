/*
 * Measures the wrapped text, draws a filled box around it and then the text itself, all in the
 * same call. The caller stacks several boxes by passing each returned value on as the next
 * `below`.
 */
#include "app/notice.h"

#include <imgui.h>

#include <algorithm>

#include "toolkit/font_library.h"

float draw_notice(Frame& frame, std::string_view text, bool ok, float below) {
    frame.fonts.note_drawn_text(text);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();

    const ImVec2 origin(viewport->WorkPos.x + frame.px(8.0f), viewport->WorkPos.y + frame.px(8.0f) + below);
    const float margin_x = frame.px(8.0f);
    const float margin_y = frame.px(4.0f);
    // Wrap like a label would: at the width left in the window right of the box's margins.
    const float wrap_width = std::max(1.0f, viewport->WorkSize.x - frame.px(8.0f) * 2.0f - margin_x * 2.0f);
    // A string_view need not end in a zero, so both ends are passed to ImGui.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Measured with the same font, size and wrap width as the drawing below, so the box fits the
    // text.
    const ImVec2 text_size = font->CalcTextSizeA(size, FLT_MAX, wrap_width, begin, end);

    const ImU32 fill = ok ? IM_COL32(0, 0, 0, 200) : IM_COL32(120, 0, 0, 200);
    const ImVec2 box_max(origin.x + text_size.x + margin_x * 2.0f, origin.y + text_size.y + margin_y * 2.0f);
    painter->AddRectFilled(origin, box_max, fill, frame.px(4.0f));
    painter->AddText(font, size, ImVec2(origin.x + margin_x, origin.y + margin_y), IM_COL32(255, 255, 255, 255), begin,
                     end, wrap_width);
    // With frame.px(n) equal to n, `below` 0 and text 16 high, the box spans 8 to 32; 32 is
    // returned and the next box starts at 40.
    return box_max.y - viewport->WorkPos.y;  // the next box keeps the same 8-point gap
}
