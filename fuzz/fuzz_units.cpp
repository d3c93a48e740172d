/*
 * Runs the viewer's own text, CSV, Markdown and editor.ini code on arbitrary bytes and returns a
 * sentence naming the first broken property, or an empty string when the checks hold. The first
 * three units decode the bytes before anything else, so their later steps work on decoded text;
 * the editor.ini unit takes the bytes as they are and leaves early when they are not UTF-8.
 * Indices and ranges are checked before they are used to reach into another container, so a bad
 * one is reported instead of read through. No state is kept here between calls.
 */
#include "fuzz_units.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

#include "app/editor_ini.h"
#include "codec/text_decoding.h"
#include "core/utf8.h"
#include "viewer/csv/cell_text.h"
#include "viewer/csv/csv_parser.h"
#include "viewer/markdown/markdown_layout.h"
#include "viewer/markdown/markdown_parse.h"
#include "viewer/text_grid_layout.h"

namespace {

constexpr std::uint64_t SCREEN_ROWS = 60;

std::string decoded(std::string_view bytes) { return decode_text(std::string(bytes)); }

// Rows as the text view draws them: from `first`, at most a screen.
std::string walk_rows(std::string_view text, const TextLineIndex& index, const TextWrap& wrap, std::uint64_t first) {
    // `first` must not exceed the total number of rows, or this unsigned subtraction wraps round.
    // With 100 rows and `first` at 50, the count is 50 rather than 60.
    const std::uint64_t count = std::min(SCREEN_ROWS, wrap.total_rows() - first);
    RowCursor row = locate_row(text, index, wrap, first);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Stepping at the top of the loop, not the bottom, means next_row is not asked for a row
        // after the last one counted.
        if (i > 0) row = next_row(text, index, wrap, row);
        // Tested before for_each_cell reads the row's bytes. An empty row, with begin equal to
        // end, is allowed.
        if (row.begin > row.end || row.end > text.size()) return "a row lies outside the text";
        // The callback does nothing because the walk over the bytes is itself the test.
        for_each_cell(text, row, [](char32_t, int, int) {});
    }
    return "";
}

// The text parsed in pieces of `size` bytes, each apart from what the text before it leaves
// open, as the feed of a large file parses it, and put together again.
CsvRecords parse_csv_in_pieces(std::string_view text, std::size_t size) {
    CsvRecords records;
    CsvAssembler assembler;
    CsvParseScratch scratch;
    CsvAssembler::Chunks chunks;
    CsvParseStart start;
    // `size` must be above zero or the loop would not advance. Empty text skips the loop and goes
    // straight to finish.
    for (std::size_t at = 0; at < text.size(); at += size) {
        const std::string_view piece = text.substr(at, size);
        // Worked out from the state this piece begins in, which parse_csv_piece still needs below;
        // `start` moves on only after both have used it.
        const CsvParseStart next = parse_start_after(piece, start);
        assembler.add(parse_csv_piece(piece, start, scratch), chunks);
        start = next;
    }
    assembler.finish(chunks);
    for (auto& chunk : chunks) records.append(std::move(chunk));
    return records;
}

bool same_records(const CsvRecords& a, const CsvRecords& b) {
    // Equal counts, here and for each record's fields, keep the indices used on `a` valid for `b`
    // too.
    if (a.record_count() != b.record_count()) return false;
    for (std::size_t record = 0; record < a.record_count(); ++record) {
        if (a.field_count(record) != b.field_count(record)) return false;
        for (std::size_t field = 0; field < a.field_count(record); ++field)
            if (a.field(record, field) != b.field(record, field)) return false;
    }
    return true;
}

}  // namespace

std::string fuzz_text_unit(std::string_view bytes) {
    const std::string text = decoded(bytes);
    if (!utf8::is_valid(text)) return "the decoded text is not UTF-8";
    TextLayoutCache cache;
    build_line_index(text, cache.index);
    const TextWrap& wrap = wrap_for(text, cache, TEXT_COLUMNS);
    const std::uint64_t rows = wrap.total_rows();
    if (rows < cache.index.line_count()) return "a line has no row";
    // walk_rows calls locate_row even for a count of zero, so text without rows must stop here.
    if (rows == 0) return "";
    // The top, the middle and the last screen: 100 rows give starts 0, 50 and 40. With 60 rows or
    // fewer, the last start is 0 again.
    for (const std::uint64_t first : {std::uint64_t{0}, rows / 2, rows - std::min(rows, SCREEN_ROWS)})
        if (std::string fault = walk_rows(text, cache.index, wrap, first); !fault.empty()) return fault;
    return "";
}

std::string fuzz_csv_unit(std::string_view bytes) {
    const std::string text = decoded(bytes);
    const CsvRecords records = parse_csv(text);
    // Cut into pieces of a size the input picks, the text gives the same records.
    const std::size_t piece = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.back()) % 29;
    // The piece size comes from the last raw byte and lies between 1 and 29: a final byte of 10
    // gives 11, so 30 bytes of text are cut into 11, 11 and 8.
    if (!same_records(parse_csv_in_pieces(text, piece), records)) return "pieces parsed apart give other records";
    std::size_t columns = 0;
    // The widest record sets the column count, so the header may be shorter: 2 header fields and a
    // record of 5 still require 5 flags.
    for (std::size_t record = 0; record < records.record_count(); ++record) columns = std::max(columns, records.field_count(record));
    if (records.record_count() > 0) {
        std::vector<std::string_view> header(records.field_count(0));
        for (std::size_t column = 0; column < header.size(); ++column) header[column] = records.field(0, column);
        if (find_amount_columns(header, columns).size() != columns) return "amount flags do not cover every column";
    }
    // Carried across record ends, so each cell is compared with the one read before it, and the
    // first with an empty cell.
    std::string_view previous;
    for (std::size_t record = 0; record < records.record_count(); ++record)
        for (std::size_t column = 0; column < records.field_count(record); ++column) {
            const std::string_view cell = records.field(record, column);
            if (!utf8::is_valid(cell)) return "a cell is not UTF-8";
            if (!utf8::is_valid(format_amount(cell))) return "an amount is not UTF-8";
            // A cell that is not a number gives no value and passes.
            if (const auto number = read_finite_number(cell); number && !std::isfinite(*number)) return "a number is not finite";
            // Swapping the cells must reverse the result: if one call gives less, the other must
            // give greater, which `0 <=>` turns back into less. Passing false must equal passing
            // true with the cells swapped.
            if (compare_cells(previous, cell, true) != (0 <=> compare_cells(cell, previous, true)) ||
                compare_cells(previous, cell, false) != compare_cells(cell, previous, true))
                return "cell order is not antisymmetric";
            previous = cell;
        }
    return "";
}

std::string fuzz_markdown_unit(std::string_view bytes, FontLibrary& fonts) {
    const MarkdownModel model = parse_markdown(decoded(bytes));
    MarkdownLayout layout;
    layout_markdown(fonts, model, MARKDOWN_WIDTH, 1.0f, layout);
    // One layout block per model block, which lets the loop below use the model's index on the
    // layout.
    if (layout.blocks.size() != model.blocks.size()) return "a block is not laid out";
    if (!std::isfinite(layout.total_height)) return "the height is not finite";
    // Widened before adding, so the sum is made in std::size_t. A run may end exactly at the end
    // of the text.
    for (const MarkdownRun& run : model.runs)
        if (std::size_t{run.begin} + run.length > model.text.size()) return "a run points outside the text";
    for (const MarkdownImage& image : model.images)
        if (image.run >= model.runs.size() || image.picture >= static_cast<std::int64_t>(model.picture_sources.size()))
            return "an image points outside the runs or pictures";
    for (std::size_t b = 0; b < model.blocks.size(); ++b) {
        const MarkdownFragmentRange fragments = markdown_block_fragments(layout, b);
        // The range is half-open, and a block with no fragments is accepted.
        if (fragments.begin > fragments.end || fragments.end > layout.fragments.size()) return "fragments out of range";
        for (std::uint32_t f = fragments.begin; f < fragments.end; ++f) {
            const MarkdownFragment& fragment = layout.fragments[f];
            if (fragment.run >= model.runs.size()) return "a fragment points outside the runs";
            // A fragment's begin counts from the start of its run: begin 3 and length 4 just fit a
            // run of 7. Pictures are exempt from this check.
            if (!fragment.is_picture() && std::size_t{fragment.begin} + fragment.length > model.runs[fragment.run].length)
                return "a fragment points outside its run";
        }
    }
    return "";
}

std::string fuzz_editor_ini_unit(std::string_view bytes) {
    if (!utf8::is_valid(bytes)) return "";  // the launcher reads nothing from such a file
    const std::vector<ToolEntry> entries = parse_tool_entries(bytes);
    for (const ToolEntry& entry : entries) {
        // Also guards the front() call below, which needs a non-empty extension.
        if (entry.extension.empty() || entry.program.empty()) return "an entry has an empty side";
        if (entry.extension.front() == '.') return "an extension keeps its leading full stop";
        if (std::any_of(entry.extension.begin(), entry.extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return "an extension is not lower-cased";
        if (utf8::trim_white_space(entry.program) != entry.program) return "a program is not trimmed";
        // Extensions may repeat and the lookup gives the first match, so the test is only that
        // something is found, not that it is this entry.
        if (find_tool_entry(entries, entry.extension) == nullptr) return "an entry cannot be found";
    }
    return "";
}
