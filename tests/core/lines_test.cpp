/*
 * Checks that count_lines counts line feeds, plus one for an unterminated last line: "a\nb" gives
 * 2, "a\n" gives 1.
 */
#include "core/lines.h"

#include <gtest/gtest.h>

TEST(CountLines, OnlyLineFeedsEndLines) {
    struct Case {
        std::string_view text;
        std::size_t lines;
    };
    const Case CASES[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"\n\n", 2}, {"a\rb", 1}, {"a\r\nb\r\n", 2}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(count_lines(c.text), c.lines);
    }
}
