/*
 * Checks how a cell's raw text is turned into a shown amount and how two cells are ordered, with
 * tables of inputs and expected results. The tests share no state and can run in any order.
 * Between them they fix one rule: text counts as a number when the whole of it, after trimming for
 * display and comparison, reads as a finite decimal; otherwise it is shown as written and compared
 * by its bytes.
 */
#include "viewer/csv/cell_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FormatAmount, ShowsCellsOfMoneyColumns) {
    struct Case {
        const char* cell;
        const char* shown;
    };
    // The grouped integer part keeps the fraction length of the source, so "12.50" does not shrink
    // to "12.5". The two 64-bit limits must come out exact: a double would round
    // 9223372036854775807 up to 9223372036854775808.
    const Case CASES[] = {
        {"1234567", "1,234,567"},
        {"-1234.5", "-1,234.5"},
        {"12.50", "12.50"},
        {"  42  ", "42"},
        {"\u3000" "42\u3000", "42"},
        {"1,234", "1,234"},  // not a number: shown as written
        {"007", "7"},
        {"+1000", "1,000"},
        {"-0.0", "-0.0"},
        {"1.5e3", "1,500.000"},  // every byte after the point counts as a fraction digit
        {"1e3", "1,000"},
        {"¥", "¥"},
        {" ¥ ", "¥"},
        {"", ""},
        {"   ", ""},
        {"0.05", "0.05"},
        {".5", "0.5"},
        {"-.25", "-0.25"},
        {"9223372036854775807", "9,223,372,036,854,775,807"},
        {"-9223372036854775808", "-9,223,372,036,854,775,808"},
        {"1e400", "1e400"},  // not finite
        {"inf", "inf"},
        {"NaN", "NaN"},
        {"0x10", "0x10"},
        {"12 34", "12 34"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(format_amount(c.cell), c.shown);
    }
}

TEST(GroupThousands, SignsAndGroups) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    // The minimum has no positive counterpart in 64 bits, so negating it before grouping would
    // overflow. 999 and 100000 guard against a comma in the wrong place or at the front.
    const Case CASES[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {100000, "100,000"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(group_thousands(c.value), c.text);
    }
}

TEST(ReadFiniteNumber, WholeTextOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Underflow and overflow differ: "1e-400" is accepted as 0.0, "1e400" is refused. Surrounding
    // space is refused too, so callers must trim first.
    const Case CASES[] = {
        {"10", 10.0},      {"-1.5", -1.5},     {"+2", 2.0},      {"1.", 1.0},          {".5", 0.5},
        {"1.e2", 100.0},   {"1E+3", 1000.0},   {"1e-400", 0.0},  {"1e400", std::nullopt}, {"-1e400", std::nullopt},
        {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"nan", std::nullopt}, {".", std::nullopt},
        {"1e", std::nullopt},  {"e5", std::nullopt},  {"0x1A", std::nullopt}, {"1,000", std::nullopt},
        {" 1", std::nullopt},  {"++1", std::nullopt}, {"", std::nullopt},     {"2024-01-05", std::nullopt},
        {"0.000000000000000000000000000001e30", 1.0},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_finite_number(c.text), c.value);
    }
}

TEST(CompareCells, NumbersThenBytes) {
    struct Case {
        const char* a;
        const char* b;
        std::strong_ordering ascending;
    };
    // By bytes "9" would follow "10"; as numbers it comes first. "inf" is no number, so its first
    // byte, 0x69, is compared with 0x31 of "1" and it sorts after.
    const Case CASES[] = {
        {"9", "10", std::strong_ordering::less},
        {"10", "100", std::strong_ordering::less},
        {"1.5", "1.50", std::strong_ordering::equal},
        {"1e3", "1000", std::strong_ordering::equal},
        {"-0", "0", std::strong_ordering::equal},
        {" 5 ", "\u3000" "5", std::strong_ordering::equal},
        {"", "abc", std::strong_ordering::less},
        {"B", "a", std::strong_ordering::less},
        {"ab", "abc", std::strong_ordering::less},
        {"10", "9a", std::strong_ordering::less},  // one is no number: bytes decide
        {"inf", "1", std::strong_ordering::greater},
        {"あ", "い", std::strong_ordering::less},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compare_cells(c.a, c.b, true), c.ascending);
        // Comparing 0 with an ordering reverses it: less becomes greater and equal stays equal, so
        // ties must remain ties when descending.
        EXPECT_EQ(compare_cells(c.a, c.b, false), 0 <=> c.ascending);
    }
}

