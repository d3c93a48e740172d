#include "viewer/csv/cell_painter.h"

#include <imgui_internal.h>

#include <algorithm>

namespace {

bool is_control(unsigned int c) { return c < 0x20 || c == 0x7F; }

float advance_of(const CellFont& font, unsigned int c) {
    const float scale = font.size / font.font->FontSize;
    return font.font->GetCharAdvance(static_cast<ImWchar>(is_control(c) ? ' ' : c)) * scale;
}

}  // namespace

float CellPainter::take_visible(const CellFont& font, std::string_view text, float limit, bool from_end) {
    shown_.clear();
    float width = 0.0f;
    const char* const begin = text.data();
    const char* const end = text.data() + text.size();
    if (!from_end) {
        const char* at = begin;
        while (at < end && width <= limit) {
            unsigned int c = 0;
            const int length = ImTextCharFromUtf8(&c, at, end);
            if (is_control(c)) {
                shown_ += ' ';
            } else {
                shown_.append(at, static_cast<std::size_t>(length));
            }
            width += advance_of(font, c);
            at += length;
        }
        return width;
    }
    // From the end: step back to each character's first byte, then decode it forwards.
    const char* stop = end;
    while (stop > begin && width <= limit) {
        const char* start = stop - 1;
        while (start > begin && stop - start < 4 && (static_cast<unsigned char>(*start) & 0xC0) == 0x80) --start;
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, start, stop);
        if (start + length != stop) start = stop - 1;  // a stray continuation byte stands alone
        width += advance_of(font, is_control(c) || start + length != stop ? ' ' : c);
        stop = start;
    }
    for (const char* at = stop; at < end;) {
        unsigned int c = 0;
        const int length = ImTextCharFromUtf8(&c, at, end);
        if (is_control(c)) {
            shown_ += ' ';
        } else {
            shown_.append(at, static_cast<std::size_t>(length));
        }
        at += length;
    }
    return width;
}

void CellPainter::draw(const CellFont& font, std::string_view text, float left, float right, float y, bool align_right,
                       ImU32 colour, const ImVec4& clip) {
    if (text.empty() || right <= left) return;
    const float width = take_visible(font, text, right - left, align_right);
    fonts_.note_text(shown_);
    const float x = align_right ? right - width : left;
    const ImVec4 cell_clip(std::max(left, clip.x), clip.y, std::min(right, clip.z), clip.w);
    painter_.AddText(font.font, font.size, ImVec2(x, y), colour, shown_.data(), shown_.data() + shown_.size(), 0.0f,
                     &cell_clip);
}

float CellPainter::measure(const CellFont& font, std::string_view text, float limit) {
    return std::min(take_visible(font, text, limit, false), limit);
}
