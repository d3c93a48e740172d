#include "viewer/markdown/markdown_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/texts.h"
#include "core/utf8.h"
#include "core/words.h"
#include "platform/open_url.h"
#include "toolkit/font_library.h"
#include "toolkit/type_sizes.h"
#include "viewer/input.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/markdown/markdown_pictures.h"
#include "viewer/markdown/markdown_selection.h"
#include "viewer/scroll_area.h"
#include "viewer/status_line.h"
#include "viewer/text_grid.h"
#include "viewer/tiled_texture.h"
#include "viewer/view_area.h"

namespace {

constexpr float MIN_SCALE = 0.5f;
constexpr float MAX_SCALE = 4.0f;
constexpr float RAW_POINTS = BODY_POINTS;  // the source view, times the document's scale
constexpr float ITALIC_SLANT = 0.2f;  // faux italic: horizontal shift per pixel of height

constexpr ImU32 LINK_COLOUR = IM_COL32(88, 166, 255, 255);
constexpr ImU32 MATCH_COLOUR = IM_COL32(150, 120, 20, 170);
constexpr ImU32 CURRENT_MATCH_COLOUR = IM_COL32(235, 140, 20, 230);
constexpr ImU32 SELECTION_COLOUR = IM_COL32(40, 90, 170, 200);

// The byte after the character at `at`.
std::size_t utf8_next(std::string_view text, std::size_t at) {
    utf8::decode_next(text, at);
    return at;
}

ImU32 alert_colour(MarkdownAlert alert, int alpha = 255) {
    switch (alert) {
        case MarkdownAlert::Note: return IM_COL32(47, 129, 247, alpha);
        case MarkdownAlert::Tip: return IM_COL32(63, 185, 80, alpha);
        case MarkdownAlert::Important: return IM_COL32(163, 113, 247, alpha);
        case MarkdownAlert::Warning: return IM_COL32(210, 153, 34, alpha);
        case MarkdownAlert::Caution: return IM_COL32(248, 81, 73, alpha);
        case MarkdownAlert::None: break;
    }
    return IM_COL32(128, 128, 128, alpha);
}

// Link targets as the browser wants them: "www." autolinks get a scheme, bare e-mail
// addresses (permissive autolinks) become mailto: links.
std::string link_target(const std::string& href) {
    if (href.rfind("www.", 0) == 0) return "http://" + href;
    if (href.find(':') == std::string::npos && href.find('@') != std::string::npos) return "mailto:" + href;
    return href;
}

// The character boundary of the text nearest the pointer, among the fragments drawn on the
// pointer's row: what a click or a Shift+drag selects to.
struct PointerHit {
    ImVec2 pointer;
    bool found = false;
    float distance = 0.0f;      // across, from the fragment hit
    std::uint32_t offset = 0;   // in MarkdownModel::text
    std::uint32_t block = 0;
    std::uint32_t run = 0;
};

struct DrawContext {
    Frame& frame;
    const MarkdownModel& model;
    const MarkdownPictures& pictures;
    const MarkdownLayout& layout;
    const MarkdownSpacing& spacing;
    ImDrawList& painter;
    ImVec2 origin;      // screen position of the document's top-left corner
    float right = 0.0f; // screen x of the content's right edge
    bool hovered = false;
    const FindResults<MarkdownMatch>& found;  // the find bar's matches, highlighted
    const MarkdownSelection& selection;
    PointerHit& hit;  // where in the text the pointer is, found while drawing
};

// A click on [min, max): pressed and released there without moving past the drag threshold.
// A press that turns into a drag scrolls the document and opens nothing.
bool clicked_here(ImVec2 min, ImVec2 max) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
    const ImVec2 pressed = io.MouseClickedPos[ImGuiMouseButton_Left];
    const bool pressed_here = pressed.x >= min.x && pressed.x < max.x && pressed.y >= min.y && pressed.y < max.y;
    return pressed_here && io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold;
}

// Where a fragment is on screen: as wide as its text, as tall as its block's lines (a picture:
// as tall as itself).
struct FragmentBox {
    ImVec2 min;
    ImVec2 max;
    float height = 0.0f;
    bool over = false;  // under the pointer
};

// The sign of a picture, in the square of `side` pixels at `corner`.
void draw_picture_sign(ImDrawList& painter, ImVec2 corner, float side, ImU32 colour) {
    const float inset = std::round(side * 0.15f);
    const ImVec2 min(corner.x + inset, corner.y + inset), max(corner.x + side - inset, corner.y + side - inset);
    painter.AddRect(min, max, colour, 0.0f, 0, 1.0f);
    const float w = max.x - min.x, h = max.y - min.y;
    painter.AddTriangleFilled(ImVec2(min.x + w * 0.12f, max.y - h * 0.18f), ImVec2(min.x + w * 0.42f, min.y + h * 0.38f),
                              ImVec2(min.x + w * 0.72f, max.y - h * 0.18f), colour);
    painter.AddCircleFilled(ImVec2(min.x + w * 0.72f, min.y + h * 0.3f), std::max(1.0f, w * 0.1f), colour);
}

// A picture not shown: a frame with the picture sign and as much of the alternative text as
// fits, ending in "…" when it is cut (the whole of it shows on hover).
void draw_image_placeholder(DrawContext& context, const MarkdownBlock& block, const FragmentBox& box, std::string_view alternative) {
    ImDrawList& painter = context.painter;
    const ImU32 grey = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    painter.AddRect(box.min, box.max, ImGui::GetColorU32(ImGuiCol_Border), std::round(box.height * 0.15f), 0, 1.0f);
    const float sign = std::round(box.height * 0.9f);
    draw_picture_sign(painter, ImVec2(box.min.x + std::round((box.height - sign) * 0.5f), box.min.y + std::round((box.height - sign) * 0.5f)),
                      sign, grey);
    if (alternative.empty()) return;
    const float points = markdown_block_points(block, context.layout.scale);
    ImFont* font = context.frame.fonts.get(FontFace::Proportional, points);
    const float size = context.frame.fonts.pixel_size(points);
    context.frame.fonts.note_drawn_text(alternative, font);
    const float pad = std::round(box.height * 0.25f);
    const float left = box.min.x + sign + pad, room = box.max.x - pad - left;
    const char* begin = alternative.data();
    const char* end = begin + alternative.size();
    const char* cut = end;
    const float ellipsis = font->CalcTextSizeA(size, FLT_MAX, 0.0f, "\u2026").x;
    if (font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end, nullptr).x > room)
        font->CalcTextSizeA(size, std::max(0.0f, room - ellipsis), 0.0f, begin, end, &cut);
    const ImVec2 at(left, box.min.y + std::round((box.height - size) * 0.5f));
    painter.AddText(font, size, at, grey, begin, cut);
    if (cut != end) painter.AddText(font, size, ImVec2(at.x + font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, cut).x, at.y), grey, "\u2026");
}

// Over a picture's placeholder: its alternative text, its source and why it is not shown.
void offer_placeholder_reason(std::string_view alternative, std::string_view source, const std::string& reason) {
    std::string text(alternative.empty() ? std::string_view(MARKDOWN_IMAGE_WITHOUT_TEXT) : alternative);
    text.append("\n").append(source);
    if (!reason.empty()) text.append("\n").append(reason);
    ImGui::SetTooltip("%s", text.c_str());
}

// An image: its picture when it has been read, a faint frame of its size while it waits to be,
// else the placeholder.
void draw_image(DrawContext& context, const MarkdownBlock& block, const MarkdownFragment& fragment, const FragmentBox& box,
                std::string_view alternative) {
    const MarkdownImage* image = context.model.image_at(fragment.run);
    const std::size_t index = image != nullptr && image->picture >= 0 ? static_cast<std::size_t>(image->picture) : SIZE_MAX;
    const MarkdownPicture* picture = index < context.pictures.pictures.size() ? &context.pictures.pictures[index] : nullptr;
    const PictureState state = picture != nullptr ? picture->state : PictureState::Placeholder;
    if (state == PictureState::Shown && picture->texture.valid()) {
        draw_tiled_texture(context.frame.textures, context.painter, picture->texture, box.min,
                           fragment.width / static_cast<float>(picture->texture.width));
        return;
    }
    if (state == PictureState::Waiting || state == PictureState::Evicted) {
        context.painter.AddRectFilled(box.min, box.max, ImGui::GetColorU32(ImGuiCol_FrameBg));
        return;
    }
    draw_image_placeholder(context, block, box, alternative);
    if (box.over) {
        const std::string_view source = index < context.model.picture_sources.size()
                                            ? std::string_view(context.model.links[context.model.picture_sources[index]])
                                            : std::string_view();
        offer_placeholder_reason(alternative, source, picture != nullptr ? picture->reason : std::string());
    }
}

// `text`, the fragment's part of its run, in the run's face with its code background, faux
// italic and strike line; a link under the pointer is underlined.
void draw_fragment_text(DrawContext& context, const MarkdownBlock& block, std::uint8_t style, std::string_view text,
                        const FragmentBox& box, ImU32 colour, bool underline) {
    ImDrawList& painter = context.painter;
    const float points = markdown_block_points(block, context.layout.scale);
    ImFont* font = context.frame.fonts.get(markdown_face(style), points);
    const float size = context.frame.fonts.pixel_size(points);
    context.frame.fonts.note_drawn_text(text, font);
    const float text_y = box.min.y + std::round((box.height - size) * 0.5f);
    const int first_vertex = painter.VtxBuffer.Size;
    painter.AddText(font, size, ImVec2(box.min.x, text_y), colour, text.data(), text.data() + text.size());
    if (style & MARKDOWN_ITALIC) {
        const float baseline = text_y + size * 0.8f;
        for (int i = first_vertex; i < painter.VtxBuffer.Size; ++i)
            painter.VtxBuffer[i].pos.x += (baseline - painter.VtxBuffer[i].pos.y) * ITALIC_SLANT;
    }
    if (style & MARKDOWN_STRIKE) {
        const float y = std::round(text_y + size * 0.55f);
        painter.AddLine(ImVec2(box.min.x, y), ImVec2(box.max.x, y), colour, std::max(1.0f, size / 14.0f));
    }
    if (underline) {
        const float y = std::round(text_y + size * 1.05f);
        painter.AddLine(ImVec2(box.min.x, y), ImVec2(box.max.x, y), colour, 1.0f);
    }
}

// A link under the pointer: its target in a tooltip, opened by a click.
void offer_link(DrawContext& context, const std::string& target, const FragmentBox& box) {
    const std::string url = link_target(target);
    const bool openable = platform::is_openable_url(url);
    if (openable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetTooltip(openable ? "%s" : MARKDOWN_CLOSED_LINK_TOOLTIP, target.c_str());
    if (openable && clicked_here(box.min, box.max)) {
        // A click that opens nothing must say so, or the user keeps clicking.
        if (const Status opened = platform::open_url(url); !opened)
            context.frame.request_notice(LINK_OPEN_FAILED + opened.error(), false);
    }
}

// A text fragment as drawn: `piece` is bytes [text_begin, ...) of the model's text at `box`.
struct DrawnPiece {
    std::string_view piece;
    std::uint32_t text_begin = 0;
    ImFont* font = nullptr;
    float size = 0.0f;

    std::uint32_t text_end() const { return text_begin + static_cast<std::uint32_t>(piece.size()); }
    float x_at(const FragmentBox& box, std::uint32_t offset) const {
        return box.min.x + font->CalcTextSizeA(size, FLT_MAX, 0.0f, piece.data(), piece.data() + (offset - text_begin)).x;
    }
};

void fill_span(DrawContext& context, const DrawnPiece& drawn, const FragmentBox& box, std::uint32_t begin, std::uint32_t end,
               ImU32 colour) {
    begin = std::max(begin, drawn.text_begin);
    end = std::min(end, drawn.text_end());
    if (begin >= end) return;
    const float left = drawn.x_at(box, begin);
    const float right = drawn.x_at(box, end);
    context.painter.AddRectFilled(ImVec2(left, box.min.y), ImVec2(std::max(right, left + 1.0f), box.max.y), colour, 2.0f);
}

// An inline code span's box, under the selection and the matches.
void draw_code_background(DrawContext& context, const MarkdownBlock& block, std::uint8_t style, const DrawnPiece& drawn,
                          const FragmentBox& box) {
    if (!(style & MARKDOWN_CODE) || block.kind == MarkdownBlockKind::Code || block.kind == MarkdownBlockKind::Html) return;
    const float text_y = box.min.y + std::round((box.height - drawn.size) * 0.5f);
    context.painter.AddRectFilled(ImVec2(box.min.x - 2.0f, text_y - 1.0f), ImVec2(box.max.x + 2.0f, text_y + drawn.size + 1.0f),
                                  ImGui::GetColorU32(ImGuiCol_FrameBg), 3.0f);
}

// Behind the piece: the selection, and the find bar's matches in it, the current one brighter.
void draw_highlights(DrawContext& context, const DrawnPiece& drawn, const FragmentBox& box) {
    if (!context.selection.empty()) fill_span(context, drawn, box, context.selection.begin(), context.selection.end(), SELECTION_COLOUR);
    const std::vector<MarkdownMatch>& matches = context.found.matches();
    const std::uint32_t text_begin = drawn.text_begin;
    auto match = std::partition_point(matches.begin(), matches.end(), [&](const MarkdownMatch& m) { return m.end <= text_begin; });
    const MarkdownMatch* current = context.found.current();
    for (; match != matches.end() && match->begin < drawn.text_end(); ++match) {
        const bool is_current = current != nullptr && current->begin == match->begin;
        fill_span(context, drawn, box, match->begin, match->end, is_current ? CURRENT_MATCH_COLOUR : MATCH_COLOUR);
    }
}

// Keeps the piece's character boundary nearest the pointer if the pointer is on its row and
// nearer across than what was found so far.
void hit_test(DrawContext& context, const DrawnPiece& drawn, const FragmentBox& box, std::uint32_t block, std::uint32_t run) {
    PointerHit& hit = context.hit;
    if (hit.pointer.y < box.min.y || hit.pointer.y >= box.max.y) return;
    const float distance = hit.pointer.x < box.min.x ? box.min.x - hit.pointer.x : std::max(0.0f, hit.pointer.x - box.max.x);
    if (hit.found && distance >= hit.distance) return;
    std::uint32_t best = drawn.text_begin;
    float best_gap = FLT_MAX;
    for (std::size_t at = 0; at <= drawn.piece.size(); at = at < drawn.piece.size() ? utf8_next(drawn.piece, at) : at + 1) {
        const auto offset = drawn.text_begin + static_cast<std::uint32_t>(at);
        const float gap = std::abs(drawn.x_at(box, offset) - hit.pointer.x);
        if (gap < best_gap) {
            best_gap = gap;
            best = offset;
        }
    }
    hit = PointerHit{hit.pointer, true, distance, best, block, run};
}

void draw_fragment(DrawContext& context, std::uint32_t block_index, const MarkdownBlock& block, const MarkdownBlockLayout& placed,
                   const MarkdownFragment& fragment) {
    const MarkdownRun& run = context.model.runs[fragment.run];
    const std::string_view text = context.model.run_text(run);
    FragmentBox box;
    box.height = fragment.height(markdown_line_height(context.layout, block));
    box.min = ImVec2(context.origin.x + fragment.x, context.origin.y + placed.y + fragment.y);
    box.max = ImVec2(box.min.x + fragment.width, box.min.y + box.height);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    box.over = context.hovered && mouse.x >= box.min.x && mouse.x < box.max.x && mouse.y >= box.min.y && mouse.y < box.max.y;
    const std::string* target = run.link >= 0 ? &context.model.links[static_cast<std::size_t>(run.link)] : nullptr;

    ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    if (block.kind == MarkdownBlockKind::AlertTitle) colour = alert_colour(block.alert);
    if (target != nullptr) colour = LINK_COLOUR;

    if (fragment.is_picture()) {
        draw_image(context, block, fragment, box, text);
    } else {
        const std::string_view piece(text.data() + fragment.begin, fragment.length);
        const float points = markdown_block_points(block, context.layout.scale);
        const DrawnPiece drawn{piece, run.begin + fragment.begin, context.frame.fonts.get(markdown_face(static_cast<std::uint8_t>(run.style)), points),
                               context.frame.fonts.pixel_size(points)};
        draw_code_background(context, block, static_cast<std::uint8_t>(run.style), drawn, box);
        draw_highlights(context, drawn, box);
        hit_test(context, drawn, box, block_index, fragment.run);
        draw_fragment_text(context, block, static_cast<std::uint8_t>(run.style), piece, box, colour, target != nullptr && box.over);
    }
    if (target != nullptr && box.over) offer_link(context, *target, box);
}

// Quote bars run from `top` down to `bar_bottom`, the next block, so a quote reads as one piece.
void draw_quote_bars(DrawContext& context, const MarkdownBlock& block, float top, float bar_bottom, float bar) {
    for (std::uint32_t q = 0; q < block.quote_depth; ++q) {
        const float x = context.origin.x + static_cast<float>(q) * context.spacing.quote_indent;
        if (x >= context.right) break;  // a quote nested past the view's edge shows no more bars
        const bool innermost = q + 1 == block.quote_depth;
        if (innermost && block.alert != MarkdownAlert::None)
            context.painter.AddRectFilled(ImVec2(x, top), ImVec2(context.right, bar_bottom), alert_colour(block.alert, 28));
        const ImU32 colour = innermost && block.alert != MarkdownAlert::None ? alert_colour(block.alert)
                                                                             : ImGui::GetColorU32(ImGuiCol_Separator);
        context.painter.AddRectFilled(ImVec2(x, top), ImVec2(x + bar, bar_bottom), colour);
    }
}

// A table's header and alternate row shading and its grid, from `left`; only the rows on
// screen (`visible_top` to `visible_bottom`, pixels from the document's top).
void draw_table_grid(DrawContext& context, const MarkdownTableLayout& table, const MarkdownBlockLayout& placed, float left,
                     float visible_top, float visible_bottom) {
    if (table.column_x.size() < 2 || table.row_y.size() < 2) return;
    ImDrawList& painter = context.painter;
    const float top = context.origin.y + placed.y;
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_TableBorderStrong);
    const float x0 = left + table.column_x.front(), x1 = left + table.column_x.back();
    // Only the rows on screen: row edges are in order, so they are found by bisection.
    const auto& edges = table.row_y;
    const auto first = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::upper_bound(edges.begin(), edges.end(), visible_top - placed.y) - edges.begin() - 1));
    const auto last = std::min(edges.size() - 1,
                               static_cast<std::size_t>(std::lower_bound(edges.begin(), edges.end(), visible_bottom - placed.y) - edges.begin()));
    if (first == 0)
        painter.AddRectFilled(ImVec2(x0, top + edges[0]), ImVec2(x1, top + edges[1]), ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
    for (std::size_t r = std::max<std::size_t>(2, first + first % 2); r + 1 < edges.size() && r < last; r += 2)
        painter.AddRectFilled(ImVec2(x0, top + edges[r]), ImVec2(x1, top + edges[r + 1]), ImGui::GetColorU32(ImGuiCol_TableRowBgAlt));
    for (std::size_t r = first; r <= last; ++r) painter.AddLine(ImVec2(x0, top + edges[r]), ImVec2(x1, top + edges[r]), line);
    const float line_top = top + std::max(edges.front(), visible_top - placed.y);
    const float line_bottom = top + std::min(edges.back(), visible_bottom - placed.y);
    for (const float x : table.column_x) {
        if (left + x > context.right + 1.0f) break;
        painter.AddLine(ImVec2(left + x, line_top), ImVec2(left + x, line_bottom), line);
    }
}

// A list item's marker, left of its first block's content at `left`.
void draw_marker(DrawContext& context, const MarkdownBlock& block, std::string_view marker, float top, float left) {
    const MarkdownSpacing& spacing = context.spacing;
    const float points = MARKDOWN_BODY_POINTS * context.layout.scale;
    ImFont* font = context.frame.fonts.get(FontFace::Proportional, points);
    const float size = context.frame.fonts.pixel_size(points);
    const char* begin = marker.data();
    const char* end = begin + marker.size();
    const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
    const float line_height = markdown_line_height(context.layout, block);
    const float y = top + std::round((line_height - size) * 0.5f) + (block.kind == MarkdownBlockKind::Code ? spacing.code_padding : 0.0f);
    context.painter.AddText(font, size, ImVec2(left - width - std::round(spacing.em * 0.4f), y), ImGui::GetColorU32(ImGuiCol_Text), begin, end);
}

// `visible_top` and `visible_bottom`: what of the document is on screen, pixels from its top.
void draw_decorations(DrawContext& context, const MarkdownBlock& block, const MarkdownBlockLayout& placed, float next_y,
                      float visible_top, float visible_bottom) {
    ImDrawList& painter = context.painter;
    const MarkdownSpacing& spacing = context.spacing;
    const float top = context.origin.y + placed.y;
    const float bottom = top + placed.height;
    const float left = context.origin.x + markdown_block_indent(block, spacing);
    const float bar = std::max(2.0f, std::round(spacing.em * 0.22f));
    draw_quote_bars(context, block, top, context.origin.y + next_y, bar);

    switch (block.kind) {
        case MarkdownBlockKind::Code:
        case MarkdownBlockKind::Html:
            painter.AddRectFilled(ImVec2(left, top), ImVec2(context.right, bottom), ImGui::GetColorU32(ImGuiCol_FrameBg),
                                  std::round(spacing.em * 0.3f));
            break;
        case MarkdownBlockKind::Rule: {
            const float y = std::round((top + bottom) * 0.5f);
            painter.AddLine(ImVec2(left, y), ImVec2(context.right, y), ImGui::GetColorU32(ImGuiCol_Separator), std::max(1.0f, bar * 0.5f));
            break;
        }
        case MarkdownBlockKind::Heading:
            if (block.level <= 2)
                painter.AddLine(ImVec2(left, bottom - 1.0f), ImVec2(context.right, bottom - 1.0f), ImGui::GetColorU32(ImGuiCol_Separator));
            break;
        case MarkdownBlockKind::Table:
            if (block.table() >= 0)
                draw_table_grid(context, context.layout.tables[static_cast<std::size_t>(block.table())], placed, left, visible_top, visible_bottom);
            break;
        default:
            break;
    }

    if (const std::string_view marker = context.model.marker(block); !marker.empty()) draw_marker(context, block, marker, top, left);
}

// The pictures within a view's height above and below what is on screen (`top` to `bottom`,
// pixels from the document's top), for the picture cache to read before they are reached.
void note_pictures_near(MarkdownDoc& document, float top, float bottom) {
    const MarkdownModel& model = document.render_cache.model;
    const MarkdownLayout& layout = document.render_cache.layout;
    std::vector<PictureNear>& list = document.pictures.nearby;
    list.clear();
    if (model.images.empty()) return;
    const float from = top - (bottom - top), to = bottom + (bottom - top);
    const auto first = std::partition_point(layout.blocks.begin(), layout.blocks.end(),
                                            [&](const MarkdownBlockLayout& b) { return b.y + b.height < from; });
    for (auto it = first; it != layout.blocks.end() && it->y <= to; ++it) {
        const auto index = static_cast<std::size_t>(it - layout.blocks.begin());
        const MarkdownFragmentRange range = markdown_visible_fragments(layout, model.blocks[index], index, from, to);
        for (std::uint32_t f = range.begin; f < range.end; ++f) {
            const MarkdownFragment& fragment = layout.fragments[f];
            const MarkdownImage* image = fragment.is_picture() ? model.image_at(fragment.run) : nullptr;
            if (image == nullptr || image->picture < 0) continue;
            const float y = it->y + fragment.y;
            list.push_back(PictureNear{image->picture, fragment.width, y + static_cast<float>(fragment.length) >= top && y <= bottom});
        }
    }
}

// Lays the document out again with the pictures' sizes as they are now, keeping the block at
// the top of the view where it is on screen: a picture read above or below moves the rest of
// the page, never what is being read.
void lay_out_for_new_picture_sizes(Frame& frame, MarkdownDoc& document, float width, float picture_scale) {
    MarkdownRenderCache& cache = document.render_cache;
    MarkdownLayout& layout = cache.layout;
    const auto position = static_cast<float>(cache.scroll.position);
    const auto anchor = static_cast<std::size_t>(
        std::partition_point(layout.blocks.begin(), layout.blocks.end(), [&](const MarkdownBlockLayout& b) { return b.y + b.height < position; }) -
        layout.blocks.begin());
    const float offset = anchor < layout.blocks.size() ? position - layout.blocks[anchor].y : 0.0f;
    layout_markdown(frame.fonts, cache.model, width, document.scale, layout, markdown_picture_sizes(document.pictures, picture_scale));
    layout.font_generation = frame.fonts.generation();
    layout.pictures_generation = document.pictures.generation;
    if (anchor < layout.blocks.size()) cache.scroll.position = std::max(0.0f, layout.blocks[anchor].y + offset);
}

// The layout at `width`, made again when the width, zoom or fonts changed (the view keeps its
// place as a fraction of the document) or a picture's size became known (the view keeps its
// top block in place), after the pictures near what is on screen (`top` to `bottom`) were read.
void lay_out_with_pictures(Frame& frame, MarkdownDoc& document, float width, float top, float bottom) {
    MarkdownRenderCache& cache = document.render_cache;
    MarkdownPictures& pictures = document.pictures;
    const float picture_scale = document.scale * frame.ui_scale;  // ImGui pixels per picture pixel
    if (!pictures.started) start_markdown_pictures(pictures, cache.model);
    MarkdownLayout& layout = cache.layout;
    if (layout.width != width || layout.scale != document.scale || layout.font_generation != frame.fonts.generation()) {
        const double old_total = layout.total_height;
        layout_markdown(frame.fonts, cache.model, width, document.scale, layout, markdown_picture_sizes(pictures, picture_scale));
        layout.font_generation = frame.fonts.generation();
        layout.pictures_generation = pictures.generation;
        if (old_total > 0.0) cache.scroll.position *= layout.total_height / old_total;
    }
    note_pictures_near(document, top, bottom);
    update_markdown_pictures(frame, pictures, cache.model, document.folder, width, picture_scale);
    if (layout.pictures_generation != pictures.generation) {
        lay_out_for_new_picture_sizes(frame, document, width, picture_scale);
        frame.request_redraw_after(0.0);  // pictures the new sizes brought near are read next frame
    }
}

// Scrolls the current match into sight, a third of the way down, unless it is in sight already.
void reveal_current_match(MarkdownRenderCache& cache, const MarkdownMatch& match, float view_height) {
    const MarkdownLayout& layout = cache.layout;
    if (match.block >= layout.blocks.size()) return;
    const MarkdownBlockLayout& placed = layout.blocks[match.block];
    const MarkdownBlock& block = cache.model.blocks[match.block];
    float y = placed.y;
    const MarkdownFragmentRange fragments = markdown_block_fragments(layout, match.block);
    for (std::uint32_t f = fragments.begin; f < fragments.end; ++f) {
        const MarkdownFragment& fragment = layout.fragments[f];
        if (fragment.is_picture()) continue;
        const std::uint32_t begin = cache.model.runs[fragment.run].begin + fragment.begin;
        if (match.begin >= begin && match.begin < begin + std::max<std::uint32_t>(fragment.length, 1)) {
            y = placed.y + fragment.y;
            break;
        }
    }
    const float height = markdown_line_height(layout, block);
    const double top = cache.scroll.position;
    if (y >= top && y + height <= top + view_height) return;
    cache.scroll.position = std::max(0.0, static_cast<double>(y) - view_height / 3.0);
}

// Draws the blocks between `top` and `bottom` (pixels from the document's top).
void draw_visible_blocks(DrawContext& context, MarkdownRenderCache& cache, float top, float bottom) {
    const MarkdownLayout& layout = cache.layout;
    // Blocks are in document order, so the first visible one is found by bisection.
    const auto first = std::partition_point(layout.blocks.begin(), layout.blocks.end(),
                                            [&](const MarkdownBlockLayout& b) { return b.y + b.height < top; });
    for (auto it = first; it != layout.blocks.end() && it->y <= bottom; ++it) {
        const auto index = static_cast<std::size_t>(it - layout.blocks.begin());
        const MarkdownBlock& block = cache.model.blocks[index];
        const float next_y = index + 1 < layout.blocks.size() && cache.model.blocks[index + 1].quote_depth >= block.quote_depth
                                 ? layout.blocks[index + 1].y
                                 : it->y + it->height;
        draw_decorations(context, block, *it, next_y, top, bottom);
        // Only what is on screen: a block may be a whole 50 MB code listing or a table of millions of cells.
        const MarkdownFragmentRange visible = markdown_visible_fragments(layout, block, index, top, bottom);
        for (std::uint32_t f = visible.begin; f < visible.end; ++f)
            draw_fragment(context, static_cast<std::uint32_t>(index), block, *it, layout.fragments[f]);
        cache.fragments_drawn += visible.end - visible.begin;
    }
}

// A double click selects the word under the pointer, a triple click its block; a click puts
// the selection's start there, Shift+click and Shift+drag move its end.
void select_with_pointer(MarkdownDoc& document, const PointerHit& hit) {
    if (!hit.found) return;
    MarkdownSelection& selection = document.selection;
    const MarkdownModel& model = document.render_cache.model;
    const int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
    const bool shift = ImGui::GetIO().KeyShift;
    if (clicks == 2) {
        const MarkdownRun& run = model.runs[hit.run];
        const WordSpan word = word_around(model.run_text(run), hit.offset - run.begin);
        selection = MarkdownSelection{run.begin + static_cast<std::uint32_t>(word.begin), run.begin + static_cast<std::uint32_t>(word.end)};
    } else if (clicks >= 3) {
        selection = markdown_block_selection(model, hit.block);
    } else if (clicks == 1) {
        if (!shift) selection.anchor = hit.offset;
        selection.focus = hit.offset;
    } else if (shift && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        selection.focus = hit.offset;
    }
}

void show_rendered(Frame& frame, MarkdownDoc& document, const ViewArea& area) {
    MarkdownRenderCache& cache = document.render_cache;
    const MarkdownSpacing spacing = markdown_spacing(frame.fonts, document.scale);
    const float bar_width = frame.px(SCROLL_BAR_POINTS);
    const float pad = std::round(spacing.em * 0.8f);
    const ImVec2 content_min(area.min.x + pad, area.min.y + pad * 0.5f);
    const ImVec2 content_max(area.max.x - bar_width - pad, area.max.y);
    const float width = std::max(spacing.em, content_max.x - content_min.x);
    const float view_height = std::max(1.0f, area.max.y - area.min.y);
    lay_out_with_pictures(frame, document, width, static_cast<float>(cache.scroll.position) - pad,
                          static_cast<float>(cache.scroll.position) + view_height);
    MarkdownLayout& layout = cache.layout;
    if (document.find.rendered.take_reveal()) {
        if (const MarkdownMatch* current = document.find.rendered.current()) {
            reveal_current_match(cache, *current, view_height);
            document.selection = MarkdownSelection{current->begin, current->end};  // Ctrl+C copies the match
        }
    }

    ImGui::SetCursorScreenPos(area.min);
    ImGui::InvisibleButton("##markdown", ImVec2(std::max(1.0f, area.size().x - bar_width), view_height));
    const bool hovered = ImGui::IsItemHovered();

    const double line = std::round(spacing.em * 1.35f);
    const ScrollExtent extent{layout.total_height + pad, view_height, line, std::max(line, view_height - line)};
    // A drag scrolls; with Shift held it selects instead.
    const bool drag_scrolls = hovered && !ImGui::GetIO().KeyShift;
    scroll_area(frame, cache.scroll, extent, ScrollPointer{hovered, drag_scrolls}, ViewArea{ImVec2(area.max.x - bar_width, area.min.y), area.max}, "##markdown_scroll");

    cache.fragments_drawn = 0;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.PushClipRect(area.min, ImVec2(area.max.x - bar_width, area.max.y), true);
    PointerHit hit{ImGui::GetIO().MousePos};
    DrawContext context{frame, cache.model, document.pictures, layout, spacing, painter,
                        ImVec2(content_min.x, content_min.y - static_cast<float>(cache.scroll.position)), content_max.x, hovered,
                        document.find.rendered, document.selection, hit};
    draw_visible_blocks(context, cache, static_cast<float>(cache.scroll.position) - pad,
                        static_cast<float>(cache.scroll.position) + view_height);
    painter.PopClipRect();
    if (hovered) select_with_pointer(document, hit);
}

// Ctrl+A selects the whole document, Ctrl+C copies the selection.
void take_copy_keys(Frame& frame, MarkdownDoc& document) {
    const MarkdownModel& model = document.render_cache.model;
    if (ctrl_key_pressed(frame, Key::A)) document.selection = markdown_whole_selection(model);
    if (ctrl_key_pressed(frame, Key::C) && !document.selection.empty())
        frame.commands.clipboard = markdown_selected_text(model, document.selection);
}

}  // namespace

std::string show_markdown_view(Frame& frame, MarkdownDoc& document, const ViewArea& area) {
    MarkdownRenderCache& cache = document.render_cache;
    if (key_pressed(frame, Key::M)) {
        // The other presentation opens at the same fraction of the document.
        document.show_raw = !document.show_raw;
        if (document.show_raw) {
            cache.raw.scroll.pending_fraction = cache.scroll.fraction;
        } else {
            cache.scroll.pending_fraction = cache.raw.scroll.fraction;
        }
    }
    apply_zoom_gesture(frame, document.scale, MIN_SCALE, MAX_SCALE, 1.0f);

    parsed_markdown(cache, document.source);
    if (!cache.characters_noted) {
        frame.fonts.note_text(document.source);
        for (const char* text : MARKDOWN_VIEW_TEXTS) frame.fonts.note_text(text);
        cache.characters_noted = true;
    }

    if (document.show_raw) {
        show_text_grid(frame, document.source, cache.raw, RAW_POINTS * document.scale, area);
    } else {
        show_rendered(frame, document, area);
        take_copy_keys(frame, document);
    }

    return markdown_status_text(document);
}

std::string markdown_status_text(const MarkdownDoc& document) {
    char status[160];
    std::snprintf(status, sizeof status, MARKDOWN_STATUS_FORMAT, document.line_count,
                  document.show_raw ? MARKDOWN_STATUS_SOURCE : MARKDOWN_STATUS_RENDERED,
                  static_cast<double>(document.scale) * 100.0, format_file_size(document.file_size).c_str());
    return status;
}
