#pragma once
// The find bar over a CSV table: every cell, the header's too, searched on its own (no match
// runs from one cell into the next) in the order the rows are shown, so that next and previous
// follow the table as sorted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

#include "codec/text_search.h"
#include "viewer/find_bar.h"
#include "viewer/find_results.h"

struct CsvDoc;

// A match: bytes [begin, end) of the cell in `column` of shown row `row`, where row 0 is the
// header and row r + 1 the shown body row r. Ordered row by row, then across.
struct CsvMatch {
    std::uint64_t row = 0;
    std::uint32_t column = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool operator<(const CsvMatch& other) const {
        return std::tie(row, column, begin) < std::tie(other.row, other.column, other.begin);
    }
    bool operator==(const CsvMatch&) const = default;
};

// What the find bar found in the table, kept with it.
struct CsvFind {
    FindResults<CsvMatch> results;
    std::optional<TextMatcher> matcher;  // for the query being searched
    std::uint64_t next_row = 0;          // where the scan goes on, counted as CsvMatch::row
    std::uint64_t order_stamp = 0;       // the shown order the scan follows (CsvDoc::order_stamp)
};

// Searches on for about `seconds` (0: one small step), steps as asked, and tells the bar where
// the search stands. A new query, a new order of the rows or a table read over from its start
// begins the search again; while the table still grows, the rows that arrive are searched too.
FindStatus find_in_csv(CsvDoc& csv, const FindRequest& request, double seconds);
