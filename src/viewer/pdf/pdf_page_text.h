#pragma once
// A page's text as the engine reads it, and where each character sits on the page: what the
// find bar searches, the highlights are drawn from and a selection copies. The text is UTF-8
// with `\n` between lines; each character is a code point of it with its box.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A character's first byte in the text and its box, as fractions of the page as the engine
// renders it (its own rotation applied, before the view turns it): 0 at the left and top
// edges, 1 at the right and bottom ones. A character without a box (a line end the engine
// made up) has an empty one.
struct PdfTextChar {
    std::uint32_t offset = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool has_box() const { return right > left && bottom > top; }
};

struct PdfPageText {
    std::uint32_t page = 0;
    std::string text;
    std::vector<PdfTextChar> chars;
    // Memory it holds, for the cache's bound.
    std::size_t bytes() const { return text.size() + chars.size() * sizeof(PdfTextChar) + sizeof(PdfPageText); }
};

// The most characters a page's text is read to: a frame of them stays well within the frame bound.
inline constexpr std::uint32_t PDF_MAX_PAGE_CHARS = 1u << 20;
inline constexpr std::uint32_t PDF_MAX_PAGE_TEXT_BYTES = 4 * PDF_MAX_PAGE_CHARS;

// The PageText frame: page u32, text, count u32, then per character offset u32 and left, top,
// right, bottom f32.
std::vector<std::uint8_t> page_text_frame(const PdfPageText& text);
// None unless the payload is such a frame whole: valid UTF-8 within the bounds, offsets
// strictly increasing from 0 and inside the text, every character's bytes covered, boxes finite
// and not inside out.
std::optional<PdfPageText> read_page_text_frame(std::span<const std::uint8_t> payload);

// The character holding byte `offset` (the last one for an offset at or past the end); the
// text must have characters.
std::size_t char_at_offset(const PdfPageText& text, std::uint32_t offset);
// Where character `index`'s bytes end.
std::uint32_t char_end(const PdfPageText& text, std::size_t index);

// A rectangle on the page, in the same fractions as the characters' boxes.
struct PageRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The boxes of the characters in bytes [begin, end), neighbours on one line merged into one
// rectangle (a line end or a character starting left of the one before begins a new one).
std::vector<PageRect> text_range_rects(const PdfPageText& text, std::uint32_t begin, std::uint32_t end);

// The character under the point (u, v), else the nearest one with a box; none when no
// character has one.
std::optional<std::size_t> char_at_point(const PdfPageText& text, float u, float v);
