/*
 * Packs a page's text and character boxes into a PageText frame, unpacks one with checks, and
 * answers lookups between bytes, characters and places on the page. read_page_text_frame lets a
 * text through only when its offsets start at 0 and strictly increase; the binary search in
 * char_at_offset and the ends given by char_end rely on that order.
 */
#include "viewer/pdf/pdf_page_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utf8.h"
#include "viewer/pdf/engine_protocol.h"

namespace {

// Boxes lie on or near the page; a character drawn far off it still reads, but nothing beyond
// this is a real position.
constexpr float FAR_OFF_PAGE = 1000.0f;

// A box of zero width or height passes, since a character without a box has an empty one; NaN
// fails the isfinite test.
bool sane_box(const PdfTextChar& c) {
    const float values[] = {c.left, c.top, c.right, c.bottom};
    for (const float value : values)
        if (!std::isfinite(value) || std::fabs(value) > FAR_OFF_PAGE) return false;
    return c.right >= c.left && c.bottom >= c.top;
}

// Offsets start at 0, increase, and each falls on the first byte of a character.
bool offsets_fit(const PdfPageText& text) {
    // Text without characters would leave bytes that belong to none, so both must be empty.
    if (text.chars.empty()) return text.text.empty();
    if (text.chars.front().offset != 0) return false;
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        const std::uint32_t offset = text.chars[i].offset;
        if (offset >= text.text.size() || utf8::is_continuation(text.text[offset])) return false;
        if (i > 0 && offset <= text.chars[i - 1].offset) return false;
    }
    return true;
}

// Squared distance from the point to the box, 0 inside it: with right at 0.4, u at 0.5 and v
// within the box's height, the result is 0.01.
float distance_to(const PdfTextChar& c, float u, float v) {
    const float dx = std::max({c.left - u, 0.0f, u - c.right});
    const float dy = std::max({c.top - v, 0.0f, v - c.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<std::uint8_t> page_text_frame(const PdfPageText& text) {
    FrameWriter frame(EngineMessage::PageText);
    frame.u32(text.page).text(text.text).u32(static_cast<std::uint32_t>(text.chars.size()));
    for (const PdfTextChar& c : text.chars) frame.u32(c.offset).f32(c.left).f32(c.top).f32(c.right).f32(c.bottom);
    return frame.finish();
}

std::optional<PdfPageText> read_page_text_frame(std::span<const std::uint8_t> payload) {
    FrameReader reader(payload);
    PdfPageText text;
    text.page = reader.u32();
    text.text = reader.text();
    const std::uint32_t count = reader.u32();
    if (!reader.ok() || text.text.size() > PDF_MAX_PAGE_TEXT_BYTES || count > PDF_MAX_PAGE_CHARS) return std::nullopt;
    constexpr std::size_t CHAR_BYTES = 20;
    // Checked before the resize, so a large count cannot reserve more than the payload backs. The
    // 4s are the page, the text's length and the count: 3 bytes of text and 2 characters make 15 +
    // 40 = 55 bytes.
    if (payload.size() - 4 - 4 - text.text.size() - 4 != std::size_t{count} * CHAR_BYTES) return std::nullopt;
    text.chars.resize(count);
    for (PdfTextChar& c : text.chars) {
        c.offset = reader.u32();
        c.left = reader.f32();
        c.top = reader.f32();
        c.right = reader.f32();
        c.bottom = reader.f32();
        if (!sane_box(c)) return std::nullopt;
    }
    if (!reader.ok() || !reader.at_end() || !utf8::is_valid(text.text) || !offsets_fit(text)) return std::nullopt;
    return text;
}

std::size_t char_at_offset(const PdfPageText& text, std::uint32_t offset) {
    // Finds the first character starting after the offset and steps back one: with offsets 0, 1
    // and 4, byte 2 belongs to character 1.
    const auto after = std::upper_bound(text.chars.begin(), text.chars.end(), offset,
                                        [](std::uint32_t value, const PdfTextChar& c) { return value < c.offset; });
    return after == text.chars.begin() ? 0 : static_cast<std::size_t>(after - text.chars.begin()) - 1;
}

std::uint32_t char_end(const PdfPageText& text, std::size_t index) {
    return index + 1 < text.chars.size() ? text.chars[index + 1].offset : static_cast<std::uint32_t>(text.text.size());
}

std::vector<PageRect> text_range_rects(const PdfPageText& text, std::uint32_t begin, std::uint32_t end) {
    std::vector<PageRect> rects;
    if (text.chars.empty() || begin >= end) return rects;
    bool open = false;
    // A begin inside a character takes in that whole character.
    for (std::size_t i = char_at_offset(text, begin); i < text.chars.size() && text.chars[i].offset < end; ++i) {
        const PdfTextChar& c = text.chars[i];
        if (text.text[c.offset] == '\n') {
            open = false;
            continue;
        }
        // Passing over a character without a box leaves the rectangle open, so the next one can
        // still join it.
        if (!c.has_box()) continue;
        PageRect* last = open ? &rects.back() : nullptr;
        const float line_middle = (c.top + c.bottom) / 2.0f;
        // The character's middle must lie within the rectangle's height: after one from 0.10 to
        // 0.12, a character from 0.105 to 0.125 has its middle at 0.115 and joins, stretching the
        // bottom to 0.125.
        const bool same_line = last != nullptr && c.left >= last->left && line_middle >= last->top && line_middle <= last->bottom;
        if (!same_line) {
            rects.push_back(PageRect{c.left, c.top, c.right, c.bottom});
            open = true;
            continue;
        }
        last->right = std::max(last->right, c.right);
        last->top = std::min(last->top, c.top);
        last->bottom = std::max(last->bottom, c.bottom);
    }
    return rects;
}

std::optional<std::size_t> char_at_point(const PdfPageText& text, float u, float v) {
    std::optional<std::size_t> nearest;
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < text.chars.size(); ++i) {
        const PdfTextChar& c = text.chars[i];
        if (!c.has_box()) continue;
        const float distance = distance_to(c, u, v);
        // Strictly less, so of equally near characters the first in the text wins.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
        if (distance == 0.0f) break;
    }
    return nearest;
}
