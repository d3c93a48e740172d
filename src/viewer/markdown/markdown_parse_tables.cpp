// Tables: one leaf block whose cells keep their runs in the model's runs one after another;
// the table records where each row's cells and each cell's runs start.

#include <algorithm>

#include "viewer/markdown/markdown_parse_state.h"

namespace markdown_parse_detail {

namespace {

MarkdownAlign column_align(MD_ALIGN align) {
    switch (align) {
        case MD_ALIGN_LEFT: return MarkdownAlign::Left;
        case MD_ALIGN_CENTER: return MarkdownAlign::Centre;
        case MD_ALIGN_RIGHT: return MarkdownAlign::Right;
        case MD_ALIGN_DEFAULT: break;
    }
    return MarkdownAlign::Default;
}

}  // namespace

void enter_table(Parser& parser) {
    MarkdownBlock& block = parser.open_leaf(MarkdownBlockKind::Table);
    block.first_run = static_cast<std::uint32_t>(parser.model.tables.size());
    parser.model.tables.emplace_back();
    parser.row = -1;
}

void enter_row(Parser& parser) {
    if (parser.leaf < 0 || parser.block_at(parser.leaf).kind != MarkdownBlockKind::Table) return;
    MarkdownTable& table = parser.model.tables.back();
    table.row_cells.push_back(static_cast<std::uint32_t>(table.cell_runs.size()));
    parser.row = static_cast<int>(table.row_cells.size()) - 1;
    parser.cell = -1;
}

void enter_cell(Parser& parser, const MD_BLOCK_TD_DETAIL& detail) {
    if (parser.row < 0) return;
    MarkdownTable& table = parser.model.tables.back();
    table.cell_runs.push_back(static_cast<std::uint32_t>(parser.model.runs.size()));
    parser.cell = static_cast<int>(table.cell_runs.size() - table.row_cells.back()) - 1;
    if (parser.row == 0) table.align.push_back(column_align(detail.align));
}

void leave_cell(Parser& parser) { parser.cell = -1; }

// md4c fills a short row up with empty cells; a row stores none at its end, so a long table
// of short rows costs what its text costs.
void leave_row(Parser& parser) {
    if (parser.row < 0) return;
    MarkdownTable& table = parser.model.tables.back();
    const auto runs_end = static_cast<std::uint32_t>(parser.model.runs.size());
    while (table.cell_runs.size() > table.row_cells.back() && table.cell_runs.back() == runs_end) table.cell_runs.pop_back();
}

void leave_table(Parser& parser) {
    parser.row = -1;
    parser.cell = -1;
    parser.close_leaf();
}

// Ends the cell list with where the last cell's runs end, the row list with the cell count,
// and counts the columns once.
void finish_table(Parser& parser, MarkdownTable& table) {
    table.row_cells.push_back(static_cast<std::uint32_t>(table.cell_runs.size()));
    table.cell_runs.push_back(static_cast<std::uint32_t>(parser.model.runs.size()));
    table.columns = table.align.size();
    for (std::size_t r = 0; r < table.row_count(); ++r) table.columns = std::max(table.columns, table.cell_count(r));
    table.cell_runs.shrink_to_fit();
    table.row_cells.shrink_to_fit();
}

}  // namespace markdown_parse_detail
