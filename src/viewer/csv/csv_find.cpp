#include "viewer/csv/csv_find.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <vector>

#include "viewer/csv/csv_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cells searched between two looks at the clock.
constexpr std::size_t CELLS_PER_CHECK = 4096;
// Rows of a chunk searched as one text while the table is in file order.
constexpr std::uint64_t ROWS_PER_RUN = 512;

Clock::time_point deadline_after(double seconds) {
    if (!std::isfinite(seconds)) return Clock::time_point::max();
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The cells of find row `row` (0: the header) as records: the header is record 0.
std::size_t record_of(const CsvDoc& csv, std::uint64_t row) {
    return row == 0 ? 0 : csv.row_record(static_cast<std::size_t>(row - 1));
}

void add_match(FindResults<CsvMatch>& results, std::uint64_t row, std::size_t column, std::size_t begin, std::size_t end) {
    results.add(CsvMatch{row, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
}

// The fields of a record lie back to back in its chunk, so the record is searched as one text
// (one call of the matcher rather than one a cell); a match that runs from one field into the
// next is no match, and the rest of its field is searched on its own.
class RowSearch {
public:
    RowSearch(const TextMatcher& matcher, const CsvDoc& csv, FindResults<CsvMatch>& results)
        : matcher_(matcher), csv_(csv), results_(results) {}

    // Adds the matches of one row; returns the cells looked at.
    std::size_t search(std::uint64_t row) {
        const auto [chunk, record] = csv_.records.chunk_of(record_of(csv_, row));
        const std::size_t fields = chunk->field_count(record);
        if (fields == 0) return 1;
        const std::string_view first = chunk->field(record, 0);
        const std::string_view last = chunk->field(record, fields - 1);
        const std::string_view text(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
        starts_.clear();
        for (std::size_t pos = 0; pos < text.size();) {
            found_.clear();
            const std::size_t next = matcher_.find(text, pos, text.size(), found_, 1);
            if (found_.empty()) {
                if (next <= pos) break;
                pos = next;
                continue;
            }
            pos = take(row, *chunk, record, fields, text, found_.front());
        }
        return fields;
    }

    // Unsorted, the rows from `row` on (not the header) lie back to back in their chunk too:
    // up to `most` of them, to the chunk's end, are searched as one text. Returns the rows
    // searched; `cells` grows by the cells looked at.
    std::uint64_t search_run(std::uint64_t row, std::uint64_t most, std::size_t& cells) {
        const auto [chunk, first] = csv_.records.chunk_of(static_cast<std::size_t>(row));
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(most, chunk->record_count() - first));
        const std::string_view arena = chunk->arena.view();
        const auto start_of = [&](std::size_t record) {
            return record < chunk->record_count() ? static_cast<std::size_t>(chunk->record_starts[record]) : arena.size();
        };
        const std::size_t base = start_of(first);
        const std::string_view text = arena.substr(base, start_of(first + count) - base);
        std::size_t record = first;
        std::size_t searched_record = SIZE_MAX;  // whose field starts starts_ holds
        for (std::size_t pos = 0; pos < text.size();) {
            found_.clear();
            const std::size_t next = matcher_.find(text, pos, text.size(), found_, 1);
            if (found_.empty()) {
                if (next <= pos) break;
                pos = next;
                continue;
            }
            const ByteRange match = found_.front();
            while (record + 1 < first + count && start_of(record + 1) - base <= match.begin) ++record;
            const std::size_t record_begin = start_of(record) - base;
            const std::string_view record_text = text.substr(record_begin, start_of(record + 1) - base - record_begin);
            if (searched_record != record) starts_.clear();
            searched_record = record;
            const ByteRange in_record{match.begin - record_begin, match.end - record_begin};
            const std::uint64_t shown = row + (record - first);
            pos = record_begin + take(shown, *chunk, record, chunk->field_count(record), record_text, in_record);
        }
        for (std::size_t r = first; r < first + count; ++r) cells += std::max<std::size_t>(1, chunk->field_count(r));
        return count;
    }

private:
    // Takes one match of the record's text; returns where the search goes on.
    std::size_t take(std::uint64_t row, const CsvChunk& chunk, std::size_t record, std::size_t fields, std::string_view text,
                     ByteRange match) {
        if (starts_.empty()) {
            for (std::size_t column = 0; column < fields; ++column)
                starts_.push_back(static_cast<std::size_t>(chunk.field(record, column).data() - text.data()));
            starts_.push_back(text.size());
        }
        // The field the match begins in: the last one starting at or before it (empty ones share a start).
        const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, match.begin);
        const auto column = static_cast<std::size_t>(after - starts_.begin()) - 1;
        const std::size_t begin = starts_[column], end = starts_[column + 1];
        if (match.end <= end) {
            add_match(results_, row, column, match.begin - begin, match.end - begin);
            return std::max(match.end, match.begin + 1);
        }
        const std::string_view cell = text.substr(begin, end - begin);
        cell_found_.clear();
        for (std::size_t pos = match.begin - begin + 1; pos < cell.size();) pos = matcher_.find(cell, pos, cell.size(), cell_found_);
        for (const ByteRange& range : cell_found_) add_match(results_, row, column, range.begin, range.end);
        return end;
    }

    const TextMatcher& matcher_;
    const CsvDoc& csv_;
    FindResults<CsvMatch>& results_;
    std::vector<ByteRange> found_, cell_found_;
    std::vector<std::size_t> starts_;  // per field of the row being searched, and its end
};

void search_on(CsvFind& find, const CsvDoc& csv, Clock::time_point deadline) {
    const std::uint64_t rows = csv.records.record_count();  // the header and the body rows shown
    RowSearch search(*find.matcher, csv, find.results);
    std::size_t cells = 0;
    while (find.next_row < rows) {
        if (find.next_row == 0 || !csv.row_order.empty()) {
            cells += search.search(find.next_row);
            ++find.next_row;
        } else {
            find.next_row += search.search_run(find.next_row, std::min<std::uint64_t>(rows - find.next_row, ROWS_PER_RUN), cells);
        }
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
