#include "viewer/csv/csv_find.h"

#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "viewer/csv/csv_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cells searched between two looks at the clock.
constexpr std::size_t CELLS_PER_CHECK = 4096;

Clock::time_point deadline_after(double seconds) {
    if (!std::isfinite(seconds)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The cells of find row `row` (0: the header) as records: the header is record 0.
std::size_t record_of(const CsvDoc& csv, std::uint64_t row) {
    return row == 0 ? 0 : csv.row_record(static_cast<std::size_t>(row - 1));
}

// Adds the matches of one row; returns the cells looked at.
std::size_t search_row(const TextMatcher& matcher, const CsvDoc& csv, std::uint64_t row, std::vector<ByteRange>& found,
                       FindResults<CsvMatch>& results) {
    const std::size_t record = record_of(csv, row);
    const std::size_t fields = csv.records.field_count(record);
    for (std::size_t column = 0; column < fields; ++column) {
        const std::string_view cell = csv.records.field(record, column);
        if (cell.empty()) continue;
        found.clear();
        for (std::size_t pos = 0; pos < cell.size();) pos = matcher.find(cell, pos, cell.size(), found);
        for (const ByteRange& range : found)
            results.add(CsvMatch{row, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(range.begin),
                                 static_cast<std::uint32_t>(range.end)});
    }
    return fields == 0 ? 1 : fields;
}

void search_on(CsvFind& find, const CsvDoc& csv, Clock::time_point deadline) {
    const std::uint64_t rows = csv.records.record_count();  // the header and the body rows shown
    std::vector<ByteRange> found;
    std::size_t cells = 0;
    while (find.next_row < rows) {
        cells += search_row(*find.matcher, csv, find.next_row, found, find.results);
        ++find.next_row;
        if (cells >= CELLS_PER_CHECK) {
            cells = 0;
            if (Clock::now() >= deadline) return;
        }
    }
    // Rows still to come are searched as they arrive.
    if (!csv.growing()) find.results.finish();
}

// The first place on screen: the header while the table is at its top, else the top row.
CsvMatch view_start(const CsvDoc& csv) {
    const std::size_t top = csv.layout.first_shown_row;
    return CsvMatch{csv.layout.scroll.position <= 0.0 ? 0 : top + 1, 0, 0, 0};
}

void restart_if_new(CsvFind& find, const CsvDoc& csv, const FindRequest& request) {
    // Another order of the rows (or the table read again from its start) makes the matches
    // found so far out of order: the scan starts over as for a new query.
    if (find.order_stamp != csv.order_stamp) {
        find.results = FindResults<CsvMatch>();
        find.order_stamp = csv.order_stamp;
    }
    if (!find.results.restart_if_new(request, view_start(csv))) return;
    find.matcher.emplace(request.query);
    find.next_row = 0;
    // Nothing to look for: found at once, and nothing is highlighted.
    if (find.matcher->empty()) find.results.finish();
}

}  // namespace

FindStatus find_in_csv(CsvDoc& csv, const FindRequest& request, double seconds) {
    CsvFind& find = csv.find;
    restart_if_new(find, csv, request);
    if (!find.results.complete()) search_on(find, csv, deadline_after(seconds));
    find.results.step(request.step);
    return find.results.status();
}
