#include "viewer/csv/cell_painter.h"

#include <algorithm>
#include <limits>

#include "core/utf8.h"

namespace {

// Characters of no width a cell looks at before it ends, as it ends at its right edge: a cell
// of a million combining marks costs what a cell of a few hundred does.
constexpr int MAX_ZERO_WIDTH_PER_CELL = 256;
// Marks drawn after one character: more only pile up on the same pixels.
constexpr int MAX_MARKS_PER_CHARACTER = 8;

constexpr char32_t ELLIPSIS = U'…';
constexpr const char* ELLIPSIS_UTF8 = "…";

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F; }

float advance_of(const CellFont& font, char32_t c) {
    const float scale = font.size / font.font->FontSize;
    // ImGui draws what its character type cannot hold as U+FFFD (16-bit builds: above the BMP).
    const char32_t drawn = is_control(c) ? U' ' : c > IM_UNICODE_CODEPOINT_MAX ? utf8::REPLACEMENT_CHARACTER : c;
    return font.font->GetCharAdvance(static_cast<ImWchar>(drawn)) * scale;
}

// Appends the characters of `text` to `shown` as a cell shows them while their width in
// pixels stays within `limit` (and, unless `strict`, the one character that crosses it, to be
// cut at the cell's edge); returns the width reached.
// Controls become spaces and each ill-formed sequence one U+FFFD, written out, so ImGui draws
// exactly the characters measured here.
// At most MAX_ZERO_WIDTH_PER_CELL characters of no width are looked at, and at most
// MAX_MARKS_PER_CHARACTER of them in a row are drawn.
float show_head(std::string& shown, const CellFont& font, std::string_view text, float limit, bool strict) {
    float width = 0.0f;
    int zero_width = 0;
    int marks = 0;
    std::size_t pos = 0;
    while (pos < text.size() && width <= limit) {
        const std::size_t start = pos;
        const char32_t c = utf8::decode_next(text, pos);
        const float advance = advance_of(font, c);
        if (strict && width + advance > limit) break;
        if (advance > 0.0f) {
            marks = 0;
        } else if (++zero_width > MAX_ZERO_WIDTH_PER_CELL) {
            break;
        } else if (++marks > MAX_MARKS_PER_CHARACTER) {
            continue;
        }
        if (is_control(c)) {
            shown += ' ';
        } else if (c == utf8::REPLACEMENT_CHARACTER) {
            utf8::append(shown, c);
        } else {
            shown.append(text.substr(start, pos - start));
        }
        width += advance;
    }
    return width;
}

}  // namespace

float CellPainter::take_visible(const CellFont& font, std::string_view text, float limit, bool from_end, bool strict) {
    shown_.clear();
    if (!from_end) return show_head(shown_, font, text, limit, strict);
    // From the end: step back to each character's first byte and decode it forwards.
    float width = 0.0f;
    int zero_width = 0;
    std::size_t stop = text.size();
    while (stop > 0 && width <= limit) {
        std::size_t start = utf8::character_start(text, stop);
        std::size_t next = start;
        char32_t c = utf8::decode_next(text.substr(0, stop), next);
        if (next != stop) {  // a stray continuation byte stands alone
            start = stop - 1;
            c = utf8::REPLACEMENT_CHARACTER;
        }
        const float advance = advance_of(font, c);
        if (strict && width + advance > limit) break;
        if (advance <= 0.0f && ++zero_width > MAX_ZERO_WIDTH_PER_CELL) break;
        width += advance;
        stop = start;
    }
    show_head(shown_, font, text.substr(stop), std::numeric_limits<float>::max(), false);
    return width;
}

bool CellPainter::draw(const CellFont& font, std::string_view text, float left, float right, float y, bool align_right,
                       ImU32 colour, const ImVec4& clip) {
    if (text.empty()) return false;
    if (right <= left) return true;
    const float room = right - left;
    float width = take_visible(font, text, room, align_right, false);
    const bool cut = width > room;
    if (cut) {
        // Whole characters only, and an ellipsis where the rest would be: a cut "819607" reads
        // "8196…", never "81960".
        const float ellipsis = advance_of(font, ELLIPSIS);
        width = take_visible(font, text, room - ellipsis, align_right, true) + ellipsis;
        if (align_right) {
            shown_.insert(0, ELLIPSIS_UTF8);
        } else {
            shown_ += ELLIPSIS_UTF8;
        }
    }
    fonts_.note_drawn_text(shown_, font.font);
    const float x = align_right ? right - width : left;
    const ImVec4 cell_clip(std::max(left, clip.x), clip.y, std::min(right, clip.z), clip.w);
    painter_.AddText(font.font, font.size, ImVec2(x, y), colour, shown_.data(), shown_.data() + shown_.size(), 0.0f,
                     &cell_clip);
    return cut;
}

float CellPainter::measure(const CellFont& font, std::string_view text, float limit) {
    return std::min(take_visible(font, text, limit, false, false), limit);
}
