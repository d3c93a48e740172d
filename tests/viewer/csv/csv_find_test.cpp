#include "viewer/csv/csv_find.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "viewer/csv/csv_growth.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/csv/row_sort.h"

namespace {

CsvDoc table_of(const std::string& text) {
    auto table = build_csv_document(text, text.size());
    EXPECT_TRUE(table) << table.error();
    return std::move(table).value();
}

// Finds through the whole table at once.
std::vector<CsvMatch> all_matches(CsvDoc& csv, const std::string& query) {
    static std::uint64_t generation = 0;  // a new search each time
    const FindStatus status = find_in_csv(csv, FindRequest{query, ++generation, FindStep::None}, HUGE_VAL);
    EXPECT_FALSE(status.counting);
    EXPECT_EQ(status.total, csv.find.results.matches().size());
    return csv.find.results.matches();
}

const std::string PEOPLE =
    "Name,City,Note\n"
    "Tanaka,Tokyo,\"likes\ntokyo tower\"\n"
    "Ａｂｅ,Osaka,東京に住む\n"
    "abe,Kyoto,tokyo\n";

TEST(CsvFind, CellsAreSearchedInShownOrderOneByOne) {
    struct Case {
        const char* query;
        bool sorted_by_name;  // descending by column 0 first
        std::vector<CsvMatch> expected;
    };
    const Case CASES[] = {
        // Lower case ignores case; the match in a quoted multi-line cell is in its bytes.
        {"tokyo", false, {{1, 1, 0, 5}, {1, 2, 6, 11}, {3, 2, 0, 5}}},
        {"Tokyo", false, {{1, 1, 0, 5}}},
        // Full-width letters fold to their half-width ones.
        {"abe", false, {{2, 0, 0, 9}, {3, 0, 0, 3}}},
        {"東京", false, {{2, 2, 0, 6}}},
        // Header cells count, as row 0.
        {"name", false, {{0, 0, 0, 4}}},
        {"e", false, {{0, 0, 3, 4}, {0, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 15, 16}, {2, 0, 6, 9}, {3, 0, 2, 3}}},
        // A match never runs from one cell into the next.
        {"Tokyo,", false, {}},
        {"ol", false, {}},                // "Tokyo" then "likes"
        {"むa", false, {}},               // one row's end and the next one's start
        {"rＡ", false, {}},
        {"ot", false, {{0, 2, 1, 3}, {3, 1, 2, 4}}},  // in "Kyoto", and not from its end into "tokyo"
        {"ak", false, {{1, 0, 3, 5}, {2, 1, 2, 4}}},
        {"", false, {}},
        // Sorted descending by name (bytes compare): Ａｂｅ, abe, Tanaka, found in that order.
        {"tokyo", true, {{2, 2, 0, 5}, {3, 1, 0, 5}, {3, 2, 6, 11}}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.query);
        CsvDoc csv = table_of(PEOPLE);
        if (c.sorted_by_name) sort_rows(csv, 0, false);
        EXPECT_EQ(all_matches(csv, c.query), c.expected);
    }
}

std::string long_table(std::size_t rows) {
    std::string text = "id,word,other\n";
    for (std::size_t row = 0; row < rows; ++row)
        text += std::to_string(row) + "," + (row % 7 == 0 ? "needle" : "hay") + ",x needle y needle\n";
    return text;
}

TEST(CsvFind, SmallStepsFindWhatOneWholeSearchFinds) {
    CsvDoc whole = table_of(long_table(20'000));
    const std::vector<CsvMatch> expected = all_matches(whole, "needle");
    CsvDoc csv = table_of(long_table(20'000));
    const FindRequest request{"needle", 1, FindStep::None};
    FindStatus status = find_in_csv(csv, request, 0.0);
    std::size_t steps = 1;
    EXPECT_TRUE(status.counting);
    while (status.counting) {
        status = find_in_csv(csv, request, 0.0);
        ++steps;
    }
    EXPECT_GT(steps, 2u);
    EXPECT_EQ(csv.find.results.matches(), expected);
    EXPECT_EQ(status.total, expected.size());
    EXPECT_EQ(status.current, 1u);
}

// Rows in file order are searched a run of them at a time, sorted ones one by one: an order
// that keeps every row in place finds the same.
TEST(CsvFind, RowsInFileOrderAndSortedInPlaceFindTheSame) {
    std::string text = long_table(3'000);
    text += "3000,\"needle\nneedle\",\n3001,,needle\n3002\n3003,needle,needleneedle";
    CsvDoc in_file_order = table_of(text);
    CsvDoc sorted = table_of(text);
    sort_rows(sorted, 0, true);
    ASSERT_FALSE(sorted.row_order.empty());
    for (const char* query : {"needle", "e", "dle\nne", "3", "ay,x"}) {
        SCOPED_TRACE(query);
        const std::vector<CsvMatch> expected = all_matches(sorted, query);
        EXPECT_EQ(expected.empty(), std::string(query) == "ay,x");  // that one runs across a field's end
        EXPECT_EQ(all_matches(in_file_order, query), expected);
    }
}

TEST(CsvFind, ANewOrderOfTheRowsStartsTheSearchAgain) {
    CsvDoc csv = table_of(PEOPLE);
    const FindRequest request{"tokyo", 1, FindStep::None};
    find_in_csv(csv, request, HUGE_VAL);
    sort_rows(csv, 0, false);
    ++csv.order_stamp;  // as the sorting does when it shows the new order
    const FindStatus status = find_in_csv(csv, request, HUGE_VAL);
    EXPECT_EQ(status.total, 3u);
    EXPECT_EQ(csv.find.results.matches().front(), (CsvMatch{2, 2, 0, 5}));
}

TEST(CsvFind, TheFirstCurrentMatchIsAtOrBelowTheTopRowShown) {
    CsvDoc csv = table_of(long_table(100));
    csv.layout.scroll.position = 20.0;
    csv.layout.first_shown_row = 20;
    const FindStatus status = find_in_csv(csv, FindRequest{"needle", 1, FindStep::None}, HUGE_VAL);
    ASSERT_NE(csv.find.results.current(), nullptr);
    // Shown row 20 is find row 21; the first "needle" there is in column 2.
    EXPECT_EQ(*csv.find.results.current(), (CsvMatch{21, 2, 2, 8}));
    EXPECT_GT(status.current, 1u);
}

TEST(CsvFind, RowsThatArriveWhileTheTableGrowsAreSearched) {
    TempFolder folder("csv-find");
    const std::string text = long_table(5'000);
    const std::filesystem::path path = folder.write("grow.csv", text);
    CsvFeedOptions options;
    options.first_piece_bytes = 4096;
    options.piece_bytes = 4096;
    options.parse_threads = 2;
    auto loaded = load_csv_document(path, WorkPass{}, options);
    ASSERT_TRUE(loaded) << loaded.error();
    CsvDoc csv = std::move(loaded).value();
    ASSERT_TRUE(csv.growing());
    const FindRequest request{"needle", 1, FindStep::None};
    FindStatus status = find_in_csv(csv, request, HUGE_VAL);
    EXPECT_TRUE(status.counting);  // the table is not whole yet
    while (grow_csv_document(csv, 0.0)) {
        status = find_in_csv(csv, request, HUGE_VAL);
        EXPECT_TRUE(status.counting);
    }
    status = find_in_csv(csv, request, HUGE_VAL);
    EXPECT_FALSE(status.counting);
    CsvDoc whole = table_of(text);
    EXPECT_EQ(csv.find.results.matches(), all_matches(whole, "needle"));
}

}  // namespace
