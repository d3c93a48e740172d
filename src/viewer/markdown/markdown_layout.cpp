#include "viewer/markdown/markdown_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/utf8.h"

namespace {

constexpr float HEADING_SCALES[] = {2.0f, 1.6f, 1.3f, 1.15f, 1.0f, 0.9f};
constexpr float LINE_SPACING = 1.35f;

bool is_wide_break(char32_t c) { return c >= 0x2E80 && c < 0xFFEF && !(c >= 0xFE00 && c < 0xFE70); }

std::size_t piece_end(std::string_view text, std::size_t pos) {
    std::size_t probe = pos;
    if (is_wide_break(utf8::decode_next(text, probe))) return probe;  // CJK text breaks between any two characters
    std::size_t i = pos;
    while (i < text.size() && text[i] != ' ' && text[i] != '\n') {
        std::size_t next = i;
        const char32_t c = utf8::decode_next(text, next);
        if (i > pos && is_wide_break(c)) return i;
        i = next;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

struct RunLayout {
    FontLibrary& fonts;
    std::vector<MarkdownFragment>& out;
    float points = 0.0f;
    float line_height = 0.0f;
    float width = 0.0f;
    std::uint8_t extra_style = 0;
    std::int32_t cell = -1;
    float x = 0.0f;
    float y = 0.0f;
    float widest = 0.0f;
    std::size_t first = out.size();  // fragments before this belong to other blocks or cells

    void new_line() {
        x = 0.0f;
        y += line_height;
    }

    // `visible_width` leaves out trailing spaces, which may hang past the line's end.
    void place(std::uint32_t run, std::size_t begin, std::size_t end, float piece_width, float visible_width) {
        if (out.size() > first) {
            MarkdownFragment& last = out.back();
            if (last.cell == cell && last.run == run && last.y == y && last.begin + last.length == begin) {
                last.length += static_cast<std::uint32_t>(end - begin);
                last.width = x + visible_width - last.x;
                x += piece_width;
                widest = std::max(widest, last.x + last.width);
                return;
            }
        }
        out.push_back(MarkdownFragment{x, y, visible_width, line_height, cell, run, static_cast<std::uint32_t>(begin),
                                       static_cast<std::uint32_t>(end - begin)});
        widest = std::max(widest, x + visible_width);
        x += piece_width;
    }

    // Lays out runs from the current position; returns the height used.
    float lay_out(const std::vector<MarkdownRun>& runs) {
        for (std::uint32_t index = 0; index < runs.size(); ++index) {
            const MarkdownRun& run = runs[index];
            const std::uint8_t style = run.style | extra_style;
            if (run.text == "\n") {
                new_line();
                continue;
            }
            if (style & MARKDOWN_IMAGE) {
                const float box = line_height;
                if (x > 0.0f && x + box > width) new_line();
                place(index, 0, run.text.size(), box, box);
                continue;
            }
            ImFont* font = fonts.get(markdown_face(style), points);
            const float size = fonts.pixel_size(points);
            const auto measure = [&](std::size_t b, std::size_t e) {
                return font->CalcTextSizeA(size, FLT_MAX, 0.0f, run.text.data() + b, run.text.data() + e).x;
            };
            const std::string_view text = run.text;
            std::size_t pos = 0;
            while (pos < text.size()) {
                if (text[pos] == '\n') {  // code blocks keep their lines
                    new_line();
                    ++pos;
                    continue;
                }
                std::size_t end = piece_end(text, pos);
                float piece_width = measure(pos, end);
                std::size_t word_end = end;
                while (word_end > pos && text[word_end - 1] == ' ') --word_end;
                const float word_width = word_end < end ? measure(pos, word_end) : piece_width;
                if (x > 0.0f && x + word_width > width) {
                    new_line();
                    if (word_end == pos && !(style & MARKDOWN_CODE)) {  // spaces at a break vanish
                        pos = end;
                        continue;
                    }
                }
                if (x == 0.0f && word_width > width) {
                    // A word wider than the line: as many characters as fit, at least one.
                    std::size_t fit = pos;
                    std::size_t next = pos;
                    utf8::decode_next(text, next);
                    fit = next;
                    while (next < end) {
                        std::size_t after = next;
                        utf8::decode_next(text, after);
                        if (measure(pos, after) > width) break;
                        fit = after;
                        next = after;
                    }
                    end = fit;
                    piece_width = measure(pos, end);
                    place(index, pos, end, piece_width, piece_width);
                    pos = end;
                    continue;
                }
                place(index, pos, end, piece_width, word_width);
                pos = end;
            }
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

float layout_table(FontLibrary& fonts, const MarkdownTable& table, const MarkdownSpacing& spacing, float points,
                   float line_height, float available, std::vector<MarkdownFragment>& out, MarkdownBlockLayout& block) {
    std::size_t columns = table.align.size();
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    if (columns == 0 || table.rows.empty()) return 0.0f;
    const float pad = spacing.cell_padding;

    std::vector<float> natural(columns, 0.0f);
    std::vector<MarkdownFragment> scratch;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            scratch.clear();
            RunLayout measure{fonts, scratch, points, line_height, FLT_MAX, static_cast<std::uint8_t>(r == 0 ? MARKDOWN_BOLD : 0)};
            measure.lay_out(table.rows[r][c]);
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
    block.column_x.assign(1, 0.0f);
    for (float w : widths) block.column_x.push_back(block.column_x.back() + w);

    block.row_y.assign(1, 0.0f);
    const auto columns_i = static_cast<std::int32_t>(columns);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        float row_height = line_height;
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            const std::size_t first = out.size();
            RunLayout cell{fonts, out, points, line_height, std::max(1.0f, widths[c] - 2.0f * pad),
                           static_cast<std::uint8_t>(r == 0 ? MARKDOWN_BOLD : 0), static_cast<std::int32_t>(r) * columns_i + static_cast<std::int32_t>(c)};
            row_height = std::max(row_height, cell.lay_out(table.rows[r][c]));
            align_lines(out, first, widths[c] - 2.0f * pad, c < table.align.size() ? table.align[c] : MarkdownAlign::Default);
            for (std::size_t i = first; i < out.size(); ++i) {
                out[i].x += block.column_x[c] + pad;
                out[i].y += block.row_y.back() + pad;
            }
        }
        block.row_y.push_back(block.row_y.back() + row_height + 2.0f * pad);
    }
    return block.row_y.back();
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
    if (block.kind == MarkdownBlockKind::Heading) points *= HEADING_SCALES[std::clamp(block.level, 1, 6) - 1];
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

const std::vector<MarkdownRun>& markdown_fragment_runs(const MarkdownModel& model, const MarkdownBlock& block,
                                                       const MarkdownFragment& fragment) {
    if (fragment.cell < 0 || block.table < 0) return block.runs;
    const MarkdownTable& table = model.tables[static_cast<std::size_t>(block.table)];
    std::size_t columns = table.align.size();
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    const auto index = static_cast<std::size_t>(fragment.cell);
    return table.rows[index / columns][index % columns];
}

void layout_markdown(FontLibrary& fonts, const MarkdownModel& model, float width, float scale, MarkdownLayout& layout) {
    layout.blocks.clear();
    layout.fragments.clear();
    layout.width = width;
    layout.scale = scale;
    const MarkdownSpacing spacing = markdown_spacing(fonts, scale);
    const float em = spacing.em;

    float y = 0.0f;
    for (std::size_t i = 0; i < model.blocks.size(); ++i) {
        const MarkdownBlock& block = model.blocks[i];
        MarkdownBlockLayout placed;
        placed.font_points = markdown_block_points(block, scale);
        const float size = fonts.pixel_size(placed.font_points);
        const float line_height = std::round(size * LINE_SPACING);
        const float indent = markdown_block_indent(block, spacing);
        const float available = std::max(em, width - indent - (block.quote_depth > 0 ? spacing.code_padding : 0.0f));
        if (block.kind == MarkdownBlockKind::Heading && i > 0) y += std::round(em * 0.6f);
        placed.y = y;
        placed.first_fragment = static_cast<std::uint32_t>(layout.fragments.size());

        float height = 0.0f;
        switch (block.kind) {
            case MarkdownBlockKind::Paragraph:
            case MarkdownBlockKind::Heading:
            case MarkdownBlockKind::AlertTitle: {
                RunLayout runs{fonts, layout.fragments, placed.font_points, line_height, available};
                height = runs.lay_out(block.runs);
                if (block.kind == MarkdownBlockKind::Heading && block.level <= 2) height += std::round(em * 0.4f);
                break;
            }
            case MarkdownBlockKind::Code:
            case MarkdownBlockKind::Html: {
                const float pad = spacing.code_padding;
                const std::size_t first = layout.fragments.size();
                RunLayout lines{fonts, layout.fragments, placed.font_points, line_height, std::max(em, available - 2.0f * pad), MARKDOWN_CODE};
                height = lines.lay_out(block.runs) + 2.0f * pad;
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
                if (block.table >= 0)
                    height = layout_table(fonts, model.tables[static_cast<std::size_t>(block.table)], spacing, placed.font_points,
                                          line_height, available, layout.fragments, placed);
                break;
        }
        for (std::size_t f = placed.first_fragment; f < layout.fragments.size(); ++f) layout.fragments[f].x += indent;
        placed.height = height;
        placed.fragment_count = static_cast<std::uint32_t>(layout.fragments.size()) - placed.first_fragment;
        const bool title = block.kind == MarkdownBlockKind::AlertTitle;
        y += height + std::round(em * (block.tight || title ? 0.25f : block.kind == MarkdownBlockKind::Heading ? 0.5f : 0.75f));
        layout.blocks.push_back(std::move(placed));
    }
    layout.total_height = y;
}
