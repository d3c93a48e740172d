#include "viewer/markdown/markdown_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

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

// How one run's text is measured: its font, scaled to the run's size, and the most characters
// a row of it holds.
struct TextMetrics {
    const ImFont& font;
    float scale = 1.0f;
    std::size_t row_limit = 0;
};

// A word (with the spaces after it, once they are added): bytes up to `end` of a run's text.
struct Piece {
    std::size_t end = 0;
    float width = 0.0f;          // of the word alone
    std::size_t characters = 0;  // word and spaces
    bool cut = false;            // the word goes on past `end`: the rest did not fit on the row
};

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
    MarkdownPictureSizes pictures;      // none: every image is a placeholder
    std::size_t row_characters = 0;
    std::size_t first = out.size();  // fragments before this belong to other blocks or cells
    // The row being filled: `y` is its top; a picture taller than the text makes it taller.
    float row_height = line_height;
    std::size_t row_first = first;  // its first fragment

    void new_line() {
        x = 0.0f;
        y += row_height;
        row_height = line_height;
        row_first = out.size();
        row_characters = 0;
    }

    // `visible_width` leaves out trailing spaces, which may hang past the line's end.
    void place(std::uint32_t run, std::size_t begin, std::size_t end, float piece_width, float visible_width) {
        const float text_y = y + row_height - line_height;  // on the row's bottom
        if (out.size() > first) {
            MarkdownFragment& last = out.back();
            if (last.run == run && last.y == text_y && !last.is_picture() && last.begin + last.length == begin) {
                last.length += static_cast<std::uint32_t>(end - begin);
                last.width = x + visible_width - last.x;
                x += piece_width;
                widest = std::max(widest, last.x + last.width);
                return;
            }
        }
        out.push_back(MarkdownFragment{x, text_y, visible_width, run, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
        widest = std::max(widest, x + visible_width);
        x += piece_width;
    }

    // A picture (or its placeholder) of `box` pixels on the row, or on the next when it does not
    // fit beside what the row holds. A taller one makes the row taller, and what the row held
    // moves down to stay on its bottom.
    void place_picture(std::uint32_t run, MarkdownBox box) {
        if (row_characters > 0 && x + box.width > width) new_line();
        if (box.height > row_height) {
            for (std::size_t i = row_first; i < out.size(); ++i) out[i].y += box.height - row_height;
            row_height = box.height;
        }
        out.push_back(MarkdownFragment{x, y + row_height - box.height, box.width, run, MARKDOWN_PICTURE_FRAGMENT,
                                       static_cast<std::uint32_t>(box.height)});
        widest = std::max(widest, x + box.width);
        x += box.width;
        ++row_characters;
    }

    // The placeholder of an image: a picture sign, then as much of the alternative text as fits
    // on one row, one line tall; its text is measured only as far as the row has room.
    MarkdownBox placeholder_box(std::string_view alternative) {
        const float sign = std::round(line_height * 0.9f);
        if (alternative.empty()) return {sign, line_height};
        ImFont* font = fonts.get(FontFace::Proportional, points);
        const float size = fonts.pixel_size(points);
        const TextMetrics metrics{*font, size / font->FontSize, 0};
        const float pad = std::round(line_height * 0.25f);
        float box_width = sign + 2.0f * pad;
        const float room = std::max(width, box_width);
        // As many characters as fit at a quarter of an em each, as on any row.
        const auto limit = static_cast<std::size_t>(std::clamp(room / (size * NARROWEST_CHARACTER_EMS), 8.0f, 1e9f));
        std::size_t characters = 0;
        for (std::size_t pos = 0; pos < alternative.size() && box_width < room && characters < limit; ++characters)
            box_width += measure(metrics, utf8::decode_next(alternative, pos));
        return {std::min(std::ceil(box_width), room), line_height};
    }

    void lay_out_image(std::uint32_t index, std::string_view alternative) {
        const MarkdownImage* image = model.image_at(index);
        const std::size_t picture = image != nullptr && image->picture >= 0 ? static_cast<std::size_t>(image->picture) : SIZE_MAX;
        if (picture < pictures.sizes.size() && pictures.sizes[picture].width > 0) {
            place_picture(index, markdown_picture_box(pictures.sizes[picture], pictures.scale, width));
        } else {
            place_picture(index, placeholder_box(alternative));
        }
    }

    // Measures one character, counted when counting is on.
    float measure(const TextMetrics& metrics, char32_t c) {
        if (measured != nullptr) ++*measured;
        return advance(metrics.font, metrics.scale, c);
    }

    // The word at `pos`, as far as it fits in what is left of the row. A wide (CJK) character
    // is a word of its own: such text breaks between any two characters.
    Piece measure_word(const TextMetrics& metrics, std::string_view text, std::size_t pos) {
        const float room = width - x;
        Piece word{pos};
        while (word.end < text.size() && text[word.end] != ' ' && text[word.end] != '\n') {
            std::size_t next = word.end;
            const char32_t c = utf8::decode_next(text, next);
            const bool wide = is_wide_break(c);
            if (wide && word.end > pos) break;
            const float w = measure(metrics, c);
            const bool first_on_row = row_characters + word.characters == 0;
            if (!first_on_row && (word.width + w > room || row_characters + word.characters >= metrics.row_limit)) {
                word.cut = true;
                break;
            }
            word.width += w;
            ++word.characters;
            word.end = next;
            if (wide) break;
        }
        return word;
    }

    // Adds to `word` the spaces after it that fit on the row; returns its width with them.
    float add_spaces(const TextMetrics& metrics, std::string_view text, Piece& word) {
        float piece_width = word.width;
        while (word.end < text.size() && text[word.end] == ' ') {
            const float w = measure(metrics, U' ');
            const bool first_on_row = row_characters + word.characters == 0;
            if (!first_on_row && (x + piece_width + w > width || row_characters + word.characters >= metrics.row_limit)) break;
            piece_width += w;
            ++word.characters;
            ++word.end;
        }
        return piece_width;
    }

    // Lays out the piece of `text` at `pos`: a word with the spaces after it, or a line break.
    // Returns where the next piece starts.
    std::size_t lay_out_piece(std::uint32_t index, const TextMetrics& metrics, std::string_view text, std::size_t pos, bool code) {
        if (text[pos] == '\n') {  // code blocks keep their lines
            new_line();
            return pos + 1;
        }
        Piece word = measure_word(metrics, text, pos);
        if (word.cut && row_characters > 0) {
            // Not on this row: the word starts the next one, or is cut there if it is wider.
            new_line();
            return pos;
        }
        if (word.cut) {
            // A word wider than the row: as many characters as fit, at least one.
            place(index, pos, word.end, word.width, word.width);
            row_characters += word.characters;
            return word.end;
        }
        // The spaces after the word hang past the row's end; those beyond it are not drawn.
        float piece_width = add_spaces(metrics, text, word);
        std::size_t consumed = word.end;
        if (!code && word.end < text.size() && text[word.end] == ' ') {
            while (consumed < text.size() && text[consumed] == ' ') ++consumed;  // spaces at a break vanish
            piece_width = std::max(piece_width, width - x + 1.0f);               // what follows starts a new row
        }
        if (consumed == pos) {  // code: its spaces go on at the start of the next row
            new_line();
            return pos;
        }
        if (word.end > pos) {
            place(index, pos, word.end, piece_width, word.width);
            row_characters += word.characters;
        } else {
            x += piece_width;
        }
        return consumed;
    }

    // Lays out one run's text in pieces: a word with the spaces after it, or one wide (CJK)
    // character. Each character is measured as it is reached and only as far as the row has
    // room, so a word of any length costs what its characters cost, never a re-measure of the
    // rest of it for every row it fills.
    void lay_out_text(std::uint32_t index, std::string_view text, const ImFont& font, float size, bool code) {
        const TextMetrics metrics{font, size / font.FontSize,
                                  static_cast<std::size_t>(std::clamp(width / (size * NARROWEST_CHARACTER_EMS), 8.0f, 1e9f))};
        std::size_t pos = 0;
        while (pos < text.size()) pos = lay_out_piece(index, metrics, text, pos, code);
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
                lay_out_image(index, text);
                continue;
            }
            ImFont* font = fonts.get(markdown_face(style), points);
            const float size = fonts.pixel_size(points);
            lay_out_text(index, text, *font, size, (style & MARKDOWN_CODE) != 0);
        }
        return y + row_height;
    }
};

// Shifts each line of a table cell for centre and right alignment. The fragments of a line end
// at one height (a picture may start higher than the text beside it).
void align_lines(std::vector<MarkdownFragment>& fragments, std::size_t first, float width, float line_height, MarkdownAlign align) {
    if (align != MarkdownAlign::Centre && align != MarkdownAlign::Right) return;
    const auto bottom = [&](std::size_t i) { return fragments[i].y + fragments[i].height(line_height); };
    std::size_t line_start = first;
    while (line_start < fragments.size()) {
        std::size_t line_end = line_start;
        float right = 0.0f;
        while (line_end < fragments.size() && bottom(line_end) == bottom(line_start)) {
            right = std::max(right, fragments[line_end].x + fragments[line_end].width);
            ++line_end;
        }
        const float shift = align == MarkdownAlign::Right ? width - right : (width - right) * 0.5f;
        for (std::size_t i = line_start; i < line_end; ++i) fragments[i].x += std::max(0.0f, shift);
        line_start = line_end;
    }
}

// The cells of one table as they are laid out: their text's size, and where the count of
// measured characters goes.
struct TableCells {
    FontLibrary& fonts;
    const MarkdownModel& model;
    const MarkdownTable& table;
    float points = 0.0f;
    float line_height = 0.0f;
    float pad = 0.0f;  // around each cell's text
    std::uint64_t& measured;
    MarkdownPictureSizes pictures;

    // Cells of the row that have a column: a row may hold more than the delimiter row.
    std::size_t columns_in(std::size_t row) const { return std::min(table.columns, table.cell_count(row)); }

    // A cell's runs go up to where the next cell's start (or, for the last, the table's end).
    std::pair<std::uint32_t, std::uint32_t> runs(std::size_t row, std::size_t column) const {
        const std::size_t cell = table.row_cells[row] + column;
        return {table.cell_runs[cell], table.cell_runs[cell + 1]};
    }

    // Each column's width with every cell's text on one line, padding included.
    std::vector<float> natural_widths() const {
        std::vector<float> natural(table.columns, 0.0f);
        std::vector<MarkdownFragment> scratch;
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            for (std::size_t c = 0; c < columns_in(r); ++c) {
                scratch.clear();
                RunLayout measure{fonts, model, scratch, points, line_height, FLT_MAX};
                measure.measured = &measured;
                measure.pictures = pictures;
                const auto [first, end] = runs(r, c);
                measure.lay_out(first, end);
                natural[c] = std::max(natural[c], measure.widest + 2.0f * pad);
            }
        }
        return natural;
    }

    // Lays the cells out row by row in columns of `widths`, and notes where each row goes.
    void place_rows(const std::vector<float>& widths, std::vector<MarkdownFragment>& out, MarkdownTableLayout& placed) const {
        placed.row_y.reserve(table.row_count() + 1);
        placed.row_fragment.reserve(table.row_count() + 1);
        placed.row_y.assign(1, 0.0f);
        placed.row_fragment.assign(1, static_cast<std::uint32_t>(out.size()));
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            float row_height = line_height;
            for (std::size_t c = 0; c < columns_in(r); ++c) {
                const std::size_t first_fragment = out.size();
                RunLayout cell{fonts, model, out, points, line_height, std::max(1.0f, widths[c] - 2.0f * pad)};
                cell.measured = &measured;
                cell.pictures = pictures;
                const auto [first, end] = runs(r, c);
                row_height = std::max(row_height, cell.lay_out(first, end));
                align_lines(out, first_fragment, widths[c] - 2.0f * pad, line_height, c < table.align.size() ? table.align[c] : MarkdownAlign::Default);
                for (std::size_t i = first_fragment; i < out.size(); ++i) {
                    out[i].x += placed.column_x[c] + pad;
                    out[i].y += placed.row_y.back() + pad;
                }
            }
            placed.row_y.push_back(placed.row_y.back() + row_height + 2.0f * pad);
            placed.row_fragment.push_back(static_cast<std::uint32_t>(out.size()));
        }
    }
};

// Columns wider together than `available` shrink in proportion, each keeping a few characters
// where the width allows.
void fit_widths(std::vector<float>& widths, float available, float em) {
    float total = 0.0f;
    for (float w : widths) total += w;
    if (total <= available) return;
    const float least = std::min(3.0f * em, available / static_cast<float>(widths.size()));
    float fixed = 0.0f, flexible = 0.0f;
    for (float& w : widths) {
        w = available * w / total;
        if (w < least) {
            w = least;
            fixed += least;
        } else {
            flexible += w;
        }
    }
    const float room = available - fixed;
    for (float& w : widths)
        if (w > least && flexible > 0.0f) w = std::max(least, w * room / flexible);
}

float layout_table(FontLibrary& fonts, const MarkdownModel& model, const MarkdownTable& table, const MarkdownSpacing& spacing,
                   float points, float line_height, float available, std::vector<MarkdownFragment>& out, MarkdownTableLayout& placed,
                   std::uint64_t& measured, MarkdownPictureSizes pictures) {
    placed = MarkdownTableLayout{};
    const std::size_t columns = table.columns;
    if (columns == 0 || table.row_count() == 0) return 0.0f;
    const TableCells cells{fonts, model, table, points, line_height, spacing.cell_padding, measured, pictures};
    std::vector<float> widths = cells.natural_widths();
    fit_widths(widths, available, spacing.em);
    placed.column_x.reserve(columns + 1);
    placed.column_x.assign(1, 0.0f);
    for (float w : widths) placed.column_x.push_back(placed.column_x.back() + w);
    cells.place_rows(widths, out, placed);
    return placed.row_y.back();
}

// Starts a layout afresh at `width` and `scale`, with the line height of body text and of
// each heading level.
void start_layout(FontLibrary& fonts, const MarkdownModel& model, float width, float scale, MarkdownLayout& layout) {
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
    for (int level = 0; level <= 6; ++level) {
        MarkdownBlock sized;
        sized.kind = level > 0 ? MarkdownBlockKind::Heading : MarkdownBlockKind::Paragraph;
        sized.level = static_cast<std::uint8_t>(level);
        layout.line_heights[level] = std::round(fonts.pixel_size(markdown_block_points(sized, scale)) * LINE_SPACING);
    }
}

// One pass over the blocks of a model.
struct BlockLayout {
    FontLibrary& fonts;
    const MarkdownModel& model;
    const MarkdownSpacing& spacing;
    MarkdownLayout& layout;
    MarkdownPictureSizes pictures;

    // Lays out a block's content at the layout's left edge and the block's top, `available`
    // pixels wide; returns its height.
    float lay_out_content(const MarkdownBlock& block, float available) const {
        const float points = markdown_block_points(block, layout.scale);
        const float line_height = markdown_line_height(layout, block);
        const float em = spacing.em;
        const std::uint32_t runs_end = block.first_run + block.run_count;
        switch (block.kind) {
            case MarkdownBlockKind::Paragraph:
            case MarkdownBlockKind::Heading:
            case MarkdownBlockKind::AlertTitle: {
                RunLayout runs{fonts, model, layout.fragments, points, line_height, available};
                runs.measured = &layout.measured_characters;
                runs.pictures = pictures;
                const float height = runs.lay_out(block.first_run, runs_end);
                return block.kind == MarkdownBlockKind::Heading && block.level <= 2 ? height + std::round(em * 0.4f) : height;
            }
            case MarkdownBlockKind::Code:
            case MarkdownBlockKind::Html: {
                const float pad = spacing.code_padding;
                const std::size_t first = layout.fragments.size();
                RunLayout lines{fonts, model, layout.fragments, points, line_height, std::max(em, available - 2.0f * pad), MARKDOWN_CODE};
                lines.measured = &layout.measured_characters;
                const float height = lines.lay_out(block.first_run, runs_end) + 2.0f * pad;
                for (std::size_t f = first; f < layout.fragments.size(); ++f) {
                    layout.fragments[f].x += pad;
                    layout.fragments[f].y += pad;
                }
                return height;
            }
            case MarkdownBlockKind::Rule:
                return em;
            case MarkdownBlockKind::Table: {
                if (block.table() < 0) return 0.0f;
                const auto table = static_cast<std::size_t>(block.table());
                return layout_table(fonts, model, model.tables[table], spacing, points, line_height, available, layout.fragments,
                                    layout.tables[table], layout.measured_characters, pictures);
            }
        }
        return 0.0f;
    }
};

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

MarkdownBox markdown_picture_box(MarkdownPictureSize size, float scale, float available) {
    if (size.width == 0 || size.height == 0) return {};
    const float width = std::max(1.0f, std::round(std::min(static_cast<float>(size.width) * scale, available)));
    const float height = std::max(1.0f, std::round(width * static_cast<float>(size.height) / static_cast<float>(size.width)));
    return {width, height};
}

void layout_markdown(FontLibrary& fonts, const MarkdownModel& model, float width, float scale, MarkdownLayout& layout,
                     MarkdownPictureSizes pictures) {
    start_layout(fonts, model, width, scale, layout);
    const MarkdownSpacing spacing = markdown_spacing(fonts, scale);
    const float em = spacing.em;
    const BlockLayout blocks{fonts, model, spacing, layout, pictures};
    float y = 0.0f;
    for (std::size_t i = 0; i < model.blocks.size(); ++i) {
        const MarkdownBlock& block = model.blocks[i];
        MarkdownBlockLayout placed;
        const float indent = markdown_block_indent(block, spacing);
        const float available = std::max(em, width - indent - (block.quote_depth > 0 ? spacing.code_padding : 0.0f));
        if (block.kind == MarkdownBlockKind::Heading && i > 0) y += std::round(em * 0.6f);
        placed.y = y;
        placed.first_fragment = static_cast<std::uint32_t>(layout.fragments.size());
        const float height = blocks.lay_out_content(block, available);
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
    // Every other block's fragments go down row by row, and those of a row end at one height, so
    // their bottoms never decrease; a row is on screen when its tallest fragment's top is.
    const float line_height = markdown_line_height(layout, block);
    const auto bottom_of = [&](const MarkdownFragment& f) { return f.y + f.height(line_height); };
    const MarkdownFragmentRange all = markdown_block_fragments(layout, index);
    const auto all_begin = layout.fragments.begin() + all.begin;
    const auto all_end = layout.fragments.begin() + all.end;
    const auto first = std::partition_point(all_begin, all_end, [&](const MarkdownFragment& f) { return bottom_of(f) < from; });
    auto last = std::partition_point(first, all_end, [&](const MarkdownFragment& f) { return bottom_of(f) <= to; });
    // The row across the bottom edge: all of it, when any of it reaches above that edge.
    auto row_end = last;
    bool reaches = false;
    while (row_end != all_end && bottom_of(*row_end) == bottom_of(*last)) reaches |= (row_end++)->y <= to;
    if (reaches) last = row_end;
    return {static_cast<std::uint32_t>(first - layout.fragments.begin()), static_cast<std::uint32_t>(last - layout.fragments.begin())};
}
