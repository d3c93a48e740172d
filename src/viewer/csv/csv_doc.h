#pragma once
// An open CSV table. The cells live in chunks of records (see CsvRecords); rows are shown
// through row_order, which sorting rewrites instead of moving cells. A large file's table
// grows while its file is still being read (`feed`); its sorts run on a worker thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/offset_list.h"
#include "toolkit/type_sizes.h"
#include "viewer/background_task.h"
#include "viewer/csv/csv_feed.h"
#include "viewer/csv/csv_find.h"
#include "viewer/csv/csv_records.h"
#include "viewer/csv/csv_selection.h"
#include "viewer/csv/table_layout.h"

// A header click's sort: by `column`, ascending or not.
struct SortRequest {
    std::size_t column = 0;
    bool ascending = true;
    bool operator==(const SortRequest&) const = default;
};

// The sorts asked for and not yet shown. They apply in the order asked, each to the order the
// one before left; a later sort by a column makes an earlier one by it pointless, so each
// column is waiting at most once. They wait while the file is read, since a sort needs all of
// it.
struct CsvSorting {
    std::vector<SortRequest> waiting;
    // The sort on its worker thread: the new order, or none if it was stopped.
    std::unique_ptr<BackgroundTask<std::optional<OffsetList>>> running;

    bool busy() const { return running != nullptr || !waiting.empty(); }
};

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
    CsvSorting sorting;
    // Changes whenever the shown order of the rows does (a sort, a table read again from its
    // start): what was found in the old order is searched again.
    std::uint64_t order_stamp = 0;
    CsvFind find;
    CsvSelection selection;

    // While the file is still being read: the read, and how far it has come.
    std::unique_ptr<CsvFeed> feed;
    std::uint64_t bytes_read = 0;
    // Why the read did not go to the end of the file as it was opened (the file was cut short,
    // changed or replaced meanwhile, or could not be read on); empty: it did. The view tells
    // the user once, with the rows shown.
    std::string read_problem;
    bool read_problem_told = false;

    bool growing() const { return feed != nullptr; }
    std::size_t row_count() const { return records.record_count() == 0 ? 0 : records.record_count() - 1; }
    std::size_t header_length() const { return records.record_count() == 0 ? 0 : records.field_count(0); }
    // Empty beyond the header's end.
    std::string_view header(std::size_t column) const { return column < header_length() ? records.field(0, column) : std::string_view(); }
    // The record shown as row `row` (0 = first row below the header).
    std::size_t row_record(std::size_t row) const { return 1 + (row_order.empty() ? row : row_order[row]); }
    // Empty beyond the row's end.
    std::string_view cell(std::size_t row, std::size_t column) const { return records.field(row_record(row), column); }
};
