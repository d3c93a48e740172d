/*
 * Checks that sorting a table reorders its rows by one column, numbers by value and other cells by
 * bytes, with equal cells keeping their previous order. Tables are built from CSV text through the
 * loader, sorted in place, then read back in shown order. Because a sort starts from the order the
 * last one left, the sequence of calls within a test is part of what it checks.
 */
#include "viewer/csv/row_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "viewer/csv/cell_text.h"
#include "viewer/csv/csv_loader.h"

namespace {

// The text must yield at least one record: otherwise the document holds an error and std::get
// throws.
CsvDoc make_table(const std::string& text) {
    Document document = document_from(build_csv_document(text, text.size()));
    return std::move(std::get<CsvDoc>(document));
}

std::vector<std::string> column_of(const CsvDoc& csv, std::size_t column) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < csv.row_count(); ++row) cells.emplace_back(csv.cell(row, column));
    return cells;
}

}  // namespace

TEST(SortRows, NumericAndByteOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t column;
        bool ascending;
        std::vector<std::string> expected;  // column 0 after the sort
    };
    // The blank line is a row with one empty cell, which sorts before any text. Row "y" has no
    // second field and is treated as empty there, so it comes ahead of "1".
    const Case CASES[] = {
        {"numbers by value", "n\n100\n9\n10\n", 0, true, {"9", "10", "100"}},
        {"numbers descending", "n\n100\n9\n10\n", 0, false, {"100", "10", "9"}},
        {"texts by bytes", "t\nabc\nB\n\na\n", 0, true, {"", "B", "a", "abc"}},
        {"short rows sort as empty cells", "a,b\nx,2\ny\nz,1\n", 1, true, {"y", "z", "x"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        CsvDoc csv = make_table(c.text);
        sort_rows(csv, c.column, c.ascending);
        EXPECT_EQ(column_of(csv, 0), c.expected);
    }
}

TEST(SortRows, TiesKeepTheirOrderAcrossSortsAndReversal) {
    // Column 0 ties: 1.5 and 1.50 are equal, as are 1e3 and 1000.
    CsvDoc csv = make_table("k,id\n1.50,c\n1e3,a\n1.5,b\n1000,d\n");
    // Sets the order that later ties must keep: a, b, c, d.
    sort_rows(csv, 1, true);
    EXPECT_EQ(column_of(csv, 1), (std::vector<std::string>{"a", "b", "c", "d"}));
    sort_rows(csv, 0, true);
    EXPECT_EQ(column_of(csv, 1), (std::vector<std::string>{"b", "c", "a", "d"}));
    // The two groups swap but their members do not: a plain reversal of the previous order would
    // give d, a, c, b.
    sort_rows(csv, 0, false);
    EXPECT_EQ(column_of(csv, 1), (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST(SortRows, CyclicMixedColumnKeepsEveryRow) {
    // 99 < 100 numerically, 100 < "2024-01-05" < 99 by bytes: no consistent order exists.
    std::string text = "v,id\n";
    const char* values[] = {"99", "100", "2024-01-05", "7", "2024-1", "1000"};
    // Since 7 leaves remainder 1 when divided by 6, the six values simply take turns, 100 rows for
    // each.
    for (int i = 0; i < 600; ++i) text += std::string(values[(i * 7) % 6]) + "," + std::to_string(i) + "\n";
    CsvDoc csv = make_table(text);
    for (const bool ascending : {true, false, true}) {
        sort_rows(csv, 0, ascending);
        std::vector<int> ids;
        for (const std::string& id : column_of(csv, 1)) ids.push_back(std::stoi(id));
        std::sort(ids.begin(), ids.end());
        std::vector<int> all(600);
        std::iota(all.begin(), all.end(), 0);
        // With no consistent order to expect, the test asks just that the ids are still 0 to 599,
        // so a lost or doubled row fails it.
        EXPECT_EQ(ids, all);
    }
}

// The keys computed once per sort must order rows exactly as compare_cells does: checked
// against std::stable_sort with compare_cells on columns where that order is consistent
// (numbers, white space around them, and texts that start with letters).
TEST(SortRows, MatchesStableSortByCompareCells) {
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Some texts share long beginnings: "abcdefghijklmnopqrs" and "abcdefghijklmnopqrt" first
    // differ at byte 19, so a key made from a shorter prefix alone would wrongly tie them. Far
    // fewer values than rows means plenty of ties.
    const char* pieces[] = {"10", "9", "-3.5", " 42 ", "1e2", "100", "0", "-0", "abc", "abd", "ab", "B", "",
                            "Zürich", "あいう", "あい", "1.50", "1.5", "\u3000" "7", "abcdefghij", "abcdefghik",
                            "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmnopqrs", "abcdefghijklmnopqrt",
                            "abcdefghijklmnopqrs ", "名前名前名前名前"};
    std::string text = "key,id\n";
    const int rows = 3000;
    for (int i = 0; i < rows; ++i) {
        std::string cell = pieces[random() % std::size(pieces)];
        text += "\"" + cell + "\"," + std::to_string(i) + "\n";
    }
    CsvDoc csv = make_table(text);
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        std::vector<std::size_t> expected(csv.row_count());
        // Taken before sort_rows runs, so both sorts start from the same order; in the descending
        // pass that is the ascending result. Otherwise ties could differ.
        for (std::size_t row = 0; row < expected.size(); ++row) expected[row] = csv.row_record(row);
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
            return compare_cells(csv.records.field(a, 0), csv.records.field(b, 0), ascending) < 0;
        });
        sort_rows(csv, 0, ascending);
        for (std::size_t row = 0; row < expected.size(); ++row) ASSERT_EQ(csv.row_record(row), expected[row]) << row;
    }
}
