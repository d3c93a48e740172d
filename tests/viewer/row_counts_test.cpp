#include "viewer/row_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The rows of each line, the row numbers before each line and the line of every row, as a
// plain list of counts gives them, over block boundaries and for lines of hundreds of rows;
// then the same after lines are taken off the end and put back.
TEST(RowCounts, AgreeWithAPlainListOfCounts) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> rows;
    };
    std::vector<std::uint64_t> blocks_of_ones(3 * RowCounts::BLOCK + 7, 1);
    std::vector<std::uint64_t> mixed;
    for (std::size_t i = 0; i < 2 * RowCounts::BLOCK + 3; ++i) mixed.push_back(i % 97 == 0 ? 255 + i % 3 : 1 + i % 5);
    const Case CASES[] = {
        {"one line", {1}},
        {"ones over several blocks", blocks_of_ones},
        {"lines of 255, 256 and 257 rows among short ones", mixed},
        {"a line of a million rows", {2, 1'000'000, 3}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        RowCounts counts;
        for (const std::uint64_t rows : c.rows) counts.push_back(rows);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(counts.lines(), c.rows.size());
            std::uint64_t before = 0;
            for (std::size_t line = 0; line < c.rows.size(); ++line) {
                ASSERT_EQ(counts.rows_of(line), c.rows[line]) << line;
                ASSERT_EQ(counts.rows_before(line), before) << line;
                for (const std::uint64_t row : {before, before + c.rows[line] - 1}) ASSERT_EQ(counts.line_of_row(row), line) << row;
                before += c.rows[line];
            }
            EXPECT_EQ(counts.total(), before);
            EXPECT_EQ(counts.rows_before(c.rows.size()), before);
            // Off the end down to the first line, and back.
            for (std::size_t k = 1; k < c.rows.size(); ++k) counts.pop_back();
            EXPECT_EQ(counts.total(), c.rows[0]);
            for (std::size_t k = 1; k < c.rows.size(); ++k) counts.push_back(c.rows[k]);
        }
    }
}

}  // namespace
