#pragma once
// An open CSV table. The cells live in one arena (see CsvRecords); rows are shown through
// row_order, which sorting rewrites instead of moving cells.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/offset_list.h"
#include "toolkit/type_sizes.h"
#include "viewer/csv/csv_records.h"
#include "viewer/csv/table_layout.h"

struct CsvDoc {
    CsvRecords records;         // every record in file order; record 0 is the header, the rest are the rows
    OffsetList row_order;       // per shown row, its index among the rows in file order; empty while unsorted
    std::size_t column_count = 0;      // longest of header and rows
    std::vector<bool> amount_columns;  // column_count entries
    std::optional<std::size_t> sort_column;
    bool sort_ascending = true;
    std::uint64_t file_size = 0;
    float font_size = BODY_POINTS;
    CsvTableLayout layout;

    std::size_t row_count() const { return records.record_count() == 0 ? 0 : records.record_count() - 1; }
    std::size_t header_length() const { return records.record_count() == 0 ? 0 : records.field_count(0); }
    // Empty beyond the header's end.
    std::string_view header(std::size_t column) const { return column < header_length() ? records.field(0, column) : std::string_view(); }
    // The record shown as row `row` (0 = first row below the header).
    std::size_t row_record(std::size_t row) const { return 1 + (row_order.empty() ? row : row_order[row]); }
    // Empty beyond the row's end.
    std::string_view cell(std::size_t row, std::size_t column) const { return records.field(row_record(row), column); }
};
