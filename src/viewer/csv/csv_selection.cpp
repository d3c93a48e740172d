/*
 * Works out the selected rectangle and turns it into tab-separated text. The anchor and focus may
 * be any two opposite corners, so bounds are computed by minimum and maximum on each call. Copying
 * walks shown rows, maps each to its record through the table's current order, and quotes cells as
 * needed.
 */
#include "viewer/csv/csv_selection.h"

#include <algorithm>

#include "viewer/csv/csv_doc.h"

std::uint64_t CsvSelection::first_row() const { return anchor ? std::min(anchor->row, focus.row) : 0; }
std::uint64_t CsvSelection::last_row() const { return anchor ? std::max(anchor->row, focus.row) : 0; }
std::size_t CsvSelection::first_column() const { return anchor ? std::min(anchor->column, focus.column) : 0; }
std::size_t CsvSelection::last_column() const { return anchor ? std::max(anchor->column, focus.column) : 0; }

bool CsvSelection::contains(CsvCell cell) const {
    return anchor && cell.row >= first_row() && cell.row <= last_row() && cell.column >= first_column() &&
           cell.column <= last_column();
}

CsvSelection single_cell(CsvCell cell) { return CsvSelection{cell, cell}; }

CsvSelection whole_table(const CsvDoc& csv) {
    if (csv.records.record_count() == 0 || csv.column_count == 0) return {};
    // The last row is row_count() without subtracting one, since row 0 is the header and body rows
    // count from 1.
    return CsvSelection{CsvCell{0, 0}, CsvCell{csv.row_count(), csv.column_count - 1}};
}

void append_tsv_field(std::string& out, std::string_view cell) {
    // For example, a"b is written as "a""b", while plain text is appended unchanged.
    if (cell.find_first_of("\t\r\n\"") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csv_selected_text(const CsvDoc& csv, const CsvSelection& selection) {
    std::string out;
    if (selection.empty() || csv.records.record_count() == 0 || csv.column_count == 0) return out;
    // A selection may reach past the table: rows 2 to 9 over 4 body rows copy rows 2 to 4. The
    // check above keeps column_count - 1 from wrapping.
    const std::uint64_t last_row = std::min<std::uint64_t>(selection.last_row(), csv.row_count());
    const std::size_t last_column = std::min(selection.last_column(), csv.column_count - 1);
    for (std::uint64_t row = selection.first_row(); row <= last_row; ++row) {
        if (row != selection.first_row()) out += '\n';
        const std::size_t record = row == 0 ? 0 : csv.row_record(static_cast<std::size_t>(row - 1));
        for (std::size_t column = selection.first_column(); column <= last_column; ++column) {
            if (column != selection.first_column()) out += '\t';
            // A record shorter than the rectangle yields empty fields, so its tabs still keep the
            // columns aligned.
            append_tsv_field(out, csv.records.field(record, column));
        }
    }
    return out;
}
