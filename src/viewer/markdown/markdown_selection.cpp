/*
 * Turns a selection, a byte range of the model's text, into plain text to copy, and finds the
 * range of one block or of the whole document. Copying walks the blocks in order, skips those
 * outside the range and appends the clipped bytes of each block's or cell's runs. Bytes that
 * belong to no run, such as list markers, therefore drop out even when the range covers them.
 */
#include "viewer/markdown/markdown_selection.h"

#include <algorithm>

namespace {

// The runs [first, last) of one block or cell, clipped to the selection.
void append_runs(const MarkdownModel& model, std::size_t first, std::size_t last, const MarkdownSelection& selection,
                 std::string& out) {
    for (std::size_t run = first; run < last; ++run) {
        const MarkdownRun& piece = model.runs[run];
        if (piece.style & MARKDOWN_IMAGE) continue;
        const std::uint32_t begin = std::max(piece.begin, selection.begin());
        // Clips to half-open bounds: a run at bytes 10 to 15 under a selection of 12 to 40 gives
        // 12 to 15, so three bytes are copied.
        const std::uint32_t end = std::min(piece.begin + piece.length, selection.end());
        if (begin < end) out.append(model.text, begin, end - begin);
    }
}

// Where block `index`'s runs lie in the text: [first run's begin, last run's end).
MarkdownSelection block_span(const MarkdownModel& model, std::size_t index) {
    const MarkdownBlock& block = model.blocks[index];
    std::size_t first = block.first_run, last = block.first_run + block.run_count;
    // A table's first_run is a table index, not a run, so its run range must come from its cells;
    // the last entry of cell_runs is already the end.
    if (block.table() >= 0) {
        const MarkdownTable& table = model.tables[static_cast<std::size_t>(block.table())];
        first = table.cell_runs.front();
        last = table.cell_runs.back();
    }
    // A block without runs has an empty span, which callers skip; this also keeps last - 1 valid.
    if (first >= last) return {};
    return {model.runs[first].begin, model.runs[last - 1].begin + model.runs[last - 1].length};
}

void append_table(const MarkdownModel& model, const MarkdownTable& table, const MarkdownSelection& selection, std::string& out) {
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        std::string line;
        bool any = false;
        for (std::size_t cell = table.row_cells[row]; cell < table.row_cells[row + 1]; ++cell) {
            // Cells before the selection leave no tabs; an empty cell inside it does.
            const MarkdownRun* first = table.cell_runs[cell] < table.cell_runs[cell + 1] ? &model.runs[table.cell_runs[cell]] : nullptr;
            const bool reached = any || (first != nullptr && first->begin + first->length > selection.begin());
            if (!reached) continue;
            if (any) line += '\t';
            append_runs(model, table.cell_runs[cell], table.cell_runs[cell + 1], selection, line);
            any = true;
        }
        if (!any) continue;
        // The caller has already ended the previous block's line, so the first row must not add a
        // second break.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += line;
    }
}

}  // namespace

std::string markdown_selected_text(const MarkdownModel& model, const MarkdownSelection& selection) {
    std::string out;
    if (selection.empty()) return out;
    for (std::size_t index = 0; index < model.blocks.size(); ++index) {
        const MarkdownSelection span = block_span(model, index);
        // The end is exclusive, so a block that stops exactly where the selection begins adds
        // nothing.
        if (span.empty() || span.end() <= selection.begin()) continue;
        if (span.begin() >= selection.end()) break;  // blocks lie in the text in order
        if (!out.empty()) out += '\n';
        const MarkdownBlock& block = model.blocks[index];
        if (block.table() >= 0) {
            append_table(model, model.tables[static_cast<std::size_t>(block.table())], selection, out);
        } else {
            append_runs(model, block.first_run, block.first_run + block.run_count, selection, out);
        }
    }
    return out;
}

MarkdownSelection markdown_whole_selection(const MarkdownModel& model) {
    return {0, static_cast<std::uint32_t>(model.text.size())};
}

MarkdownSelection markdown_block_selection(const MarkdownModel& model, std::size_t index) {
    // Checked here because block_span indexes the blocks unchecked.
    if (index >= model.blocks.size()) return {};
    return block_span(model, index);
}
