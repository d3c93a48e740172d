#pragma once
// Lays the Markdown block model out at a width and scale: where each block starts, how tall
// it is, and where every piece of its text goes. Done once per width, scale and font
// generation, never per frame.

#include <cstdint>
#include <span>

#include "toolkit/font_library.h"
#include "toolkit/type_sizes.h"
#include "viewer/markdown/markdown_render_cache.h"

inline constexpr float MARKDOWN_BODY_POINTS = BODY_POINTS;  // times the document's scale

struct MarkdownSpacing {
    float em = 0.0f;           // body pixel size
    float list_indent = 0.0f;  // four spaces of the monospace face
    float quote_indent = 0.0f;
    float code_padding = 0.0f;
    float cell_padding = 0.0f;
};

MarkdownSpacing markdown_spacing(FontLibrary& fonts, float scale);

// Point size of a block's text: graded for headings, the body size otherwise.
float markdown_block_points(const MarkdownBlock& block, float scale);

FontFace markdown_face(std::uint8_t style);

// Left edge of a block's content, pixels from the document's left.
float markdown_block_indent(const MarkdownBlock& block, const MarkdownSpacing& spacing);

// A picture's own size in its pixels; width 0 stands for the placeholder (a picture not shown).
struct MarkdownPictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// How the layout sizes pictures: per MarkdownModel::picture_sources, and ImGui pixels per
// picture pixel at the current zoom. Without sizes every image is a placeholder.
struct MarkdownPictureSizes {
    std::span<const MarkdownPictureSize> sizes;
    float scale = 1.0f;
};

struct MarkdownBox {
    float width = 0.0f;
    float height = 0.0f;
};

// Where a picture of `size` is drawn `available` pixels wide at most: at its own size times
// `scale`, narrowed to fit (never widened), its shape kept, in whole pixels.
MarkdownBox markdown_picture_box(MarkdownPictureSize size, float scale, float available);

// Lays the whole model out in time linear in its text: characters are measured as they are
// reached, and a row ends at `width` (or after as many characters as fit at a quarter of an em
// each, for characters that take no room). Usable without a frame, at any fixed width.
void layout_markdown(FontLibrary& fonts, const MarkdownModel& model, float width, float scale, MarkdownLayout& layout,
                     MarkdownPictureSizes pictures = {});

// Fragments [begin, end) of the layout's fragments.
struct MarkdownFragmentRange {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// Those that hold everything of block `index` between `top` and `bottom` (pixels from the
// document's top): what a frame draws of it.
MarkdownFragmentRange markdown_visible_fragments(const MarkdownLayout& layout, const MarkdownBlock& block, std::size_t index,
                                                 float top, float bottom);

// All of block `index`'s.
MarkdownFragmentRange markdown_block_fragments(const MarkdownLayout& layout, std::size_t index);

// Height of a block's lines, and of each of its fragments.
float markdown_line_height(const MarkdownLayout& layout, const MarkdownBlock& block);
