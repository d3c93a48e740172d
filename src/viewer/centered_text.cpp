/*
 * Lays text out in two passes: the first cuts it at newlines and at the wrap width and measures
 * each piece, the second draws them, as vertical centring needs the final line count. Pieces are
 * pointers into the caller's text, so nothing is copied. Both passes use ImGui's current font and
 * size.
 */
#include "viewer/centered_text.h"

#include <vector>

#include "toolkit/font_library.h"
#include "viewer/view_area.h"

namespace {

struct Line {
    const char* begin;
    const char* end;
    float width;
};

}  // namespace

void draw_centered_text(Frame& frame, std::string_view text, ImU32 colour) {
    frame.fonts.note_drawn_text(text);
    const ViewArea area = remaining_view_area();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const float wrap_width = area.size().x > 1.0f ? area.size().x : 1.0f;

    std::vector<Line> lines;
    const char* cursor = text.data();
    const char* const text_end = text.data() + text.size();
    while (cursor <= text_end) {
        const char* line_end = cursor;
        while (line_end < text_end && *line_end != '\n') ++line_end;
        const char* piece = cursor;
        // Runs at least once, so an empty line still adds a piece and keeps its height.
        do {
            const char* piece_end = font->CalcWordWrapPositionA(size / font->FontSize, piece, line_end, wrap_width);
            if (piece_end == piece && piece < line_end) ++piece_end;  // always make progress
            const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, piece, piece_end).x;
            lines.push_back(Line{piece, piece_end, width});
            piece = piece_end;
            while (piece < line_end && *piece == ' ') ++piece;
        } while (piece < line_end);
        if (line_end == text_end) break;
        cursor = line_end + 1;
    }

    const float line_height = size * 1.0f + ImGui::GetStyle().ItemSpacing.y * 0.5f;
    const float total_height = line_height * static_cast<float>(lines.size());
    // Three lines of 16 pixels in an area 200 high start 76 below its top; text taller than the
    // area starts above it.
    float y = area.min.y + (area.size().y - total_height) * 0.5f;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (const Line& line : lines) {
        const float x = area.min.x + (area.size().x - line.width) * 0.5f;
        painter->AddText(font, size, ImVec2(x, y), colour, line.begin, line.end);
        y += line_height;
    }
    ImGui::Dummy(area.size());
}
