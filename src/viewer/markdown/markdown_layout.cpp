#include "viewer/markdown/markdown_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/utf8.h"

namespace {

constexpr float HEADING_SCALES[] = {2.0f, 1.6f, 1.3f, 1.15f, 1.0f, 0.9f};
constexpr float LINE_SPACING = 1.35f;

bool is_wide_break(char32_t c) { return c >= 0x2E80 && c < 0xFFEF && !(c >= 0xFE00 && c < 0xFE70); }

// A row holds at most as many characters as fit at a quarter of an em each, so characters
// that take no room (combining marks, zero-width spaces) still end a row at the view's edge.
constexpr float NARROWEST_CHARACTER_EMS = 0.25f;

// Advance of one character as ImDrawList::AddText moves the pen.
float advance(const ImFont& font, float scale, char32_t c) {
    const char32_t drawn = c > IM_UNICODE_CODEPOINT_MAX ? utf8::REPLACEMENT_CHARACTER : c;
    return font.GetCharAdvance(static_cast<ImWchar>(drawn)) * scale;
}

struct RunLayout {
    FontLibrary& fonts;
    const MarkdownModel& model;
    std::vector<MarkdownFragment>& out;
    float points = 0.0f;
    float line_height = 0.0f;
    float width = 0.0f;
    std::uint8_t extra_style = 0;
    float x = 0.0f;
    float y = 0.0f;
    float widest = 0.0f;
    std::uint64_t* measured = nullptr;  // counts characters measured, when set
    std::size_t row_characters = 0;
    std::size_t first = out.size();  // fragments before this belong to other blocks or cells

    void new_line() {
        x = 0.0f;
        y += line_height;
        row_characters = 0;
    }

    // `visible_width` leaves out trailing spaces, which may hang past the line's end.
    void place(std::uint32_t run, std::size_t begin, std::size_t end, float piece_width, float visible_width) {
        if (out.size() > first) {
            MarkdownFragment& last = out.back();
            if (last.run == run && last.y == y && last.begin + last.length == begin) {
                last.length += static_cast<std::uint32_t>(end - begin);
                last.width = x + visible_width - last.x;
                x += piece_width;
                widest = std::max(widest, last.x + last.width);
                return;
            }
        }
        out.push_back(MarkdownFragment{x, y, visible_width, run, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
        widest = std::max(widest, x + visible_width);
        x += piece_width;
    }

    // Lays out one run's text in pieces: a word with the spaces after it, or one wide (CJK)
    // character. Each character is measured as it is reached and only as far as the row has
    // room, so a word of any length costs what its characters cost, never a re-measure of the
    // rest of it for every row it fills.
    void lay_out_text(std::uint32_t index, std::string_view text, const ImFont& font, float size, bool code) {
        const float scale = size / font.FontSize;
        const std::size_t row_limit = static_cast<std::size_t>(
            std::clamp(width / (size * NARROWEST_CHARACTER_EMS), 8.0f, 1e9f));
        const auto measure = [&](char32_t c) {
            if (measured != nullptr) ++*measured;
            return advance(font, scale, c);
        };
        std::size_t pos = 0;
        while (pos < text.size()) {
            if (text[pos] == '\n') {  // code blocks keep their lines
                new_line();
                ++pos;
                continue;
            }
            // The word, as far as it fits in what is left of the row.
            const float room = width - x;
            float word_width = 0.0f;
            std::size_t characters = 0;
            std::size_t i = pos;
            bool cut = false;
            while (i < text.size() && text[i] != ' ' && text[i] != '\n') {
                std::size_t next = i;
                const char32_t c = utf8::decode_next(text, next);
                const bool wide = is_wide_break(c);
                if (wide && i > pos) break;  // CJK text breaks between any two characters
                const float w = measure(c);
                const bool first_on_row = row_characters + characters == 0;
                if (!first_on_row && (word_width + w > room || row_characters + characters >= row_limit)) {
                    cut = true;
                    break;
                }
                word_width += w;
                ++characters;
                i = next;
                if (wide) break;
            }
            if (cut && row_characters > 0) {
                // Not on this row: the word starts the next one, or is cut there if it is wider.
                new_line();
                continue;
            }
            if (cut) {
                // A word wider than the row: as many characters as fit, at least one.
                place(index, pos, i, word_width, word_width);
                row_characters += characters;
                pos = i;
                continue;
            }
            // The spaces after the word hang past the row's end; those beyond it are not drawn.
            float piece_width = word_width;
            while (i < text.size() && text[i] == ' ') {
                const float w = measure(U' ');
                const bool first_on_row = row_characters + characters == 0;
                if (!first_on_row && (x + piece_width + w > width || row_characters + characters >= row_limit)) break;
                piece_width += w;
                ++characters;
                ++i;
            }
            std::size_t consumed = i;
            if (!code && i < text.size() && text[i] == ' ') {
                while (consumed < text.size() && text[consumed] == ' ') ++consumed;  // spaces at a break vanish
                piece_width = std::max(piece_width, width - x + 1.0f);               // what follows starts a new row
            }
            if (consumed == pos) {  // code: its spaces go on at the start of the next row
                new_line();
                continue;
            }
            if (i > pos) {
                place(index, pos, i, piece_width, word_width);
                row_characters += characters;
            } else {
                x += piece_width;
            }
            pos = consumed;
        }
    }

    // Lays out runs [first_run, end_run) of the model from the current position; returns the height used.
    float lay_out(std::uint32_t first_run, std::uint32_t end_run) {
        for (std::uint32_t index = first_run; index < end_run; ++index) {
            const MarkdownRun& run = model.runs[index];
            const std::string_view text = model.run_text(run);
            const std::uint8_t style = run.style | extra_style;
            if (text == "\n") {
                new_line();
                continue;
            }
            if (style & MARKDOWN_IMAGE) {
                const float box = line_height;
                if (row_characters > 0 && x + box > width) new_line();
                place(index, 0, text.size(), box, box);
                ++row_characters;
                continue;
            }
            ImFont* font = fonts.get(markdown_face(style), points);
            const float size = fonts.pixel_size(points);
            lay_out_text(index, text, *font, size, (style & MARKDOWN_CODE) != 0);
        }
        return y + line_height;
    }
};

// Shifts each line of a table cell for centre and right alignment.
void align_lines(std::vector<MarkdownFragment>& fragments, std::size_t first, float width, MarkdownAlign align) {
    if (align != MarkdownAlign::Centre && align != MarkdownAlign::Right) return;
    std::size_t line_start = first;
    while (line_start < fragments.size()) {
        std::size_t line_end = line_start;
        float right = 0.0f;
        while (line_end < fragments.size() && fragments[line_end].y == fragments[line_start].y) {
            right = std::max(right, fragments[line_end].x + fragments[line_end].width);
            ++line_end;
        }
        const float shift = align == MarkdownAlign::Right ? width - right : (width - right) * 0.5f;
        for (std::size_t i = line_start; i < line_end; ++i) fragments[i].x += std::max(0.0f, shift);
        line_start = line_end;
    }
}

float layout_table(FontLibrary& fonts, const MarkdownModel& model, const MarkdownTable& table, const MarkdownSpacing& spacing,
                   float points, float line_height, float available, std::vector<MarkdownFragment>& out, MarkdownTableLayout& placed,
                   std::uint64_t& measured) {
    placed = MarkdownTableLayout{};
    const std::size_t columns = table.columns;
    if (columns == 0 || table.row_count() == 0) return 0.0f;
    const float pad = spacing.cell_padding;
    // A cell's runs go up to where the next cell's start (or, for the last, the table's end).
    const auto cell_runs = [&](std::size_t cell) { return std::pair{table.cell_runs[cell], table.cell_runs[cell + 1]}; };

    std::vector<float> natural(columns, 0.0f);
    std::vector<MarkdownFragment> scratch;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        for (std::size_t c = 0; c < std::min(columns, table.cell_count(r)); ++c) {
            scratch.clear();
            RunLayout measure{fonts, model, scratch, points, line_height, FLT_MAX};
            measure.measured = &measured;
            const auto [first, end] = cell_runs(table.row_cells[r] + c);
            measure.lay_out(first, end);
            natural[c] = std::max(natural[c], measure.widest + 2.0f * pad);
        }
    }
    float total = 0.0f;
    for (float w : natural) total += w;
    std::vector<float> widths = natural;
    if (total > available) {
        // Shrink in proportion, each column keeping a few characters where the width allows.
        const float least = std::min(3.0f * spacing.em, available / static_cast<float>(columns));
        float fixed = 0.0f, flexible = 0.0f;
        for (std::size_t c = 0; c < columns; ++c) {
            widths[c] = available * natural[c] / total;
            if (widths[c] < least) {
                widths[c] = least;
                fixed += least;
            } else {
                flexible += widths[c];
            }
        }
        const float room = available - fixed;
        for (std::size_t c = 0; c < columns; ++c)
            if (widths[c] > least && flexible > 0.0f) widths[c] = std::max(least, widths[c] * room / flexible);
    }
    placed.column_x.reserve(columns + 1);
    placed.column_x.assign(1, 0.0f);
    for (float w : widths) placed.column_x.push_back(placed.column_x.back() + w);

    placed.row_y.reserve(table.row_count() + 1);
    placed.row_fragment.reserve(table.row_count() + 1);
    placed.row_y.assign(1, 0.0f);
    placed.row_fragment.assign(1, static_cast<std::uint32_t>(out.size()));
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        float row_height = line_height;
        for (std::size_t c = 0; c < std::min(columns, table.cell_count(r)); ++c) {
            const std::size_t first_fragment = out.size();
            RunLayout cell{fonts, model, out, points, line_height, std::max(1.0f, widths[c] - 2.0f * pad)};
            cell.measured = &measured;
            const auto [first, end] = cell_runs(table.row_cells[r] + c);
            row_height = std::max(row_height, cell.lay_out(first, end));
            align_lines(out, first_fragment, widths[c] - 2.0f * pad, c < table.align.size() ? table.align[c] : MarkdownAlign::Default);
            for (std::size_t i = first_fragment; i < out.size(); ++i) {
                out[i].x += placed.column_x[c] + pad;
                out[i].y += placed.row_y.back() + pad;
            }
        }
        placed.row_y.push_back(placed.row_y.back() + row_height + 2.0f * pad);
        placed.row_fragment.push_back(static_cast<std::uint32_t>(out.size()));
    }
    return placed.row_y.back();
}

}  // namespace

MarkdownSpacing markdown_spacing(FontLibrary& fonts, float scale) {
    const float points = MARKDOWN_BODY_POINTS * scale;
    MarkdownSpacing spacing;
    spacing.em = fonts.pixel_size(points);
    ImFont* mono = fonts.get(FontFace::Monospace, points);
    const float space = mono->CalcTextSizeA(spacing.em, FLT_MAX, 0.0f, "    ").x;
    spacing.list_indent = std::max(space, spacing.em);
    spacing.quote_indent = std::round(spacing.em * 1.1f);
    spacing.code_padding = std::round(spacing.em * 0.6f);
    spacing.cell_padding = std::round(spacing.em * 0.4f);
    return spacing;
}

float markdown_block_points(const MarkdownBlock& block, float scale) {
    float points = MARKDOWN_BODY_POINTS * scale;
    if (block.kind == MarkdownBlockKind::Heading) points *= HEADING_SCALES[std::clamp<int>(block.level, 1, 6) - 1];
    return points;
}

FontFace markdown_face(std::uint8_t style) {
    if (style & MARKDOWN_CODE) return FontFace::Monospace;
    if (style & MARKDOWN_BOLD) return FontFace::ProportionalBold;
    return FontFace::Proportional;
}

float markdown_block_indent(const MarkdownBlock& block, const MarkdownSpacing& spacing) {
    return static_cast<float>(block.quote_depth) * spacing.quote_indent + static_cast<float>(block.list_depth) * spacing.list_indent;
}

float markdown_line_height(const MarkdownLayout& layout, const MarkdownBlock& block) {
    return layout.line_heights[block.kind == MarkdownBlockKind::Heading ? std::clamp<int>(block.level, 1, 6) : 0];
}

MarkdownFragmentRange markdown_block_fragments(const MarkdownLayout& layout, std::size_t block) {
    const std::uint32_t end = block + 1 < layout.blocks.size() ? layout.blocks[block + 1].first_fragment
                                                               : static_cast<std::uint32_t>(layout.fragments.size());
    return {layout.blocks[block].first_fragment, end};
}

void layout_markdown(FontLibrary& fonts, const MarkdownModel& model, float width, float scale, MarkdownLayout& layout) {
    layout.blocks.clear();
    layout.fragments.clear();
    // Exactly one record a block, and at least one fragment a run: reserved once, so a document
    // of millions of tiny blocks is not held twice while its arrays grow.
    layout.blocks.reserve(model.blocks.size());
    layout.fragments.reserve(model.runs.size());
    layout.tables.resize(model.tables.size());
    layout.measured_characters = 0;
    layout.width = width;
    layout.scale = scale;
    const MarkdownSpacing spacing = markdown_spacing(fonts, scale);
    const float em = spacing.em;
    for (int level = 0; level <= 6; ++level) {
        MarkdownBlock sized;
        sized.kind = level > 0 ? MarkdownBlockKind::Heading : MarkdownBlockKind::Paragraph;
        sized.level = static_cast<std::uint8_t>(level);
        layout.line_heights[level] = std::round(fonts.pixel_size(markdown_block_points(sized, scale)) * LINE_SPACING);
    }

    float y = 0.0f;
    for (std::size_t i = 0; i < model.blocks.size(); ++i) {
        const MarkdownBlock& block = model.blocks[i];
        MarkdownBlockLayout placed;
        const float points = markdown_block_points(block, scale);
        const float line_height = markdown_line_height(layout, block);
        const float indent = markdown_block_indent(block, spacing);
        const float available = std::max(em, width - indent - (block.quote_depth > 0 ? spacing.code_padding : 0.0f));
        if (block.kind == MarkdownBlockKind::Heading && i > 0) y += std::round(em * 0.6f);
        placed.y = y;
        placed.first_fragment = static_cast<std::uint32_t>(layout.fragments.size());
        const std::uint32_t runs_end = block.first_run + block.run_count;

        float height = 0.0f;
        switch (block.kind) {
            case MarkdownBlockKind::Paragraph:
            case MarkdownBlockKind::Heading:
            case MarkdownBlockKind::AlertTitle: {
                RunLayout runs{fonts, model, layout.fragments, points, line_height, available};
                runs.measured = &layout.measured_characters;
                height = runs.lay_out(block.first_run, runs_end);
                if (block.kind == MarkdownBlockKind::Heading && block.level <= 2) height += std::round(em * 0.4f);
                break;
            }
            case MarkdownBlockKind::Code:
            case MarkdownBlockKind::Html: {
                const float pad = spacing.code_padding;
                const std::size_t first = layout.fragments.size();
                RunLayout lines{fonts, model, layout.fragments, points, line_height, std::max(em, available - 2.0f * pad), MARKDOWN_CODE};
                lines.measured = &layout.measured_characters;
                height = lines.lay_out(block.first_run, runs_end) + 2.0f * pad;
                for (std::size_t f = first; f < layout.fragments.size(); ++f) {
                    layout.fragments[f].x += pad;
                    layout.fragments[f].y += pad;
                }
                break;
            }
            case MarkdownBlockKind::Rule:
                height = em;
                break;
            case MarkdownBlockKind::Table:
                if (block.table() >= 0) {
                    const auto table = static_cast<std::size_t>(block.table());
                    height = layout_table(fonts, model, model.tables[table], spacing, points, line_height, available, layout.fragments,
                                          layout.tables[table], layout.measured_characters);
                }
                break;
        }
        for (std::size_t f = placed.first_fragment; f < layout.fragments.size(); ++f) layout.fragments[f].x += indent;
        placed.height = height;
        const bool title = block.kind == MarkdownBlockKind::AlertTitle;
        y += height + std::round(em * (block.tight || title ? 0.25f : block.kind == MarkdownBlockKind::Heading ? 0.5f : 0.75f));
        layout.blocks.push_back(placed);
    }
    layout.total_height = y;
}

MarkdownFragmentRange markdown_visible_fragments(const MarkdownLayout& layout, const MarkdownBlock& block, std::size_t index,
                                                 float top, float bottom) {
    const MarkdownBlockLayout& placed = layout.blocks[index];
    const float from = top - placed.y, to = bottom - placed.y;
    if (block.kind == MarkdownBlockKind::Table) {
        if (block.table() < 0) return {};
        const MarkdownTableLayout& table = layout.tables[static_cast<std::size_t>(block.table())];
        if (table.row_fragment.empty()) return {};
        // Table rows are in order, the fragments of one row are not (a cell's lines, then the next cell).
        const auto first = std::upper_bound(table.row_y.begin(), table.row_y.end(), from);
        const auto last = std::lower_bound(first, table.row_y.end(), to);
        const auto begin_row = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, first - table.row_y.begin() - 1));
        const auto end_row = std::min(table.row_fragment.size() - 1, static_cast<std::size_t>(last - table.row_y.begin()));
        if (begin_row >= end_row) return {};
        return {table.row_fragment[begin_row], table.row_fragment[end_row]};
    }
    // Every other block's fragments go down row by row.
    const float height = markdown_line_height(layout, block);
    const MarkdownFragmentRange all = markdown_block_fragments(layout, index);
    const auto all_begin = layout.fragments.begin() + all.begin;
    const auto all_end = layout.fragments.begin() + all.end;
    const auto first = std::partition_point(all_begin, all_end, [&](const MarkdownFragment& f) { return f.y + height < from; });
    const auto last = std::partition_point(first, all_end, [&](const MarkdownFragment& f) { return f.y <= to; });
    return {static_cast<std::uint32_t>(first - layout.fragments.begin()), static_cast<std::uint32_t>(last - layout.fragments.begin())};
}
