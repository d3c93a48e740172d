/*
 * Checks two compact lists against plain vectors holding the same values. OffsetList is filled
 * value by value, joined from halves and popped, with wide() telling whether it had to move to 64
 * bits. BitList is joined at many lengths and then changed at the seam after its last bit.
 */
#include "core/offset_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/bit_list.h"

namespace {

// 2 to the power 32, the first value that 32 bits cannot hold.
constexpr std::uint64_t GIB4 = std::uint64_t{1} << 32;

// Reads through the iterators, so a comparison with the result checks that iteration gives back
// full 64-bit values.
std::vector<std::uint64_t> values_of(const OffsetList& list) { return std::vector<std::uint64_t>(list.begin(), list.end()); }

// Offsets into a file past 4 GiB keep 32 bits a value while they rise; a list that falls back
// below a 4 GiB stretch it has passed moves to 64 bits and keeps every value.
TEST(OffsetList, ValuesPastFourGibStayExact) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> values;
        bool wide;
    };
    const Case CASES[] = {
        {"below 4 GiB", {0, 7, GIB4 - 1}, false},
        {"rising across 4 GiB", {0, GIB4 - 2, GIB4, GIB4 + 5, 2 * GIB4 + 1}, false},
        {"a jump over several stretches", {3, 3 * GIB4 + 9, 3 * GIB4 + 10}, false},
        {"unordered within a stretch", {GIB4 + 9, GIB4 + 2, GIB4 + 5}, false},
        {"falling back below a stretch", {1, GIB4 + 1, 5}, true},
        {"a sort order of small values", {5, 1, 4, 2}, false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        OffsetList one_by_one;
        for (const std::uint64_t value : c.values) one_by_one.push_back(value);
        EXPECT_EQ(values_of(one_by_one), c.values);
        EXPECT_EQ(one_by_one.wide(), c.wide);
        EXPECT_EQ(one_by_one.back(), c.values.back());
        // Runs a standard algorithm on the list's own iterators; the answer must be the vector's,
        // whether the values are sorted or not.
        EXPECT_TRUE(std::is_sorted(one_by_one.begin(), one_by_one.end()) == std::is_sorted(c.values.begin(), c.values.end()));

        // Joined from two halves in bulk, as a stretch of lines is handed over.
        for (std::size_t split = 0; split <= c.values.size(); ++split) {
            // Splits at 0 and at the size join with an empty half. In the falling row, split 2
            // gives {1, GIB4 + 1} and {5}: each half rises on its own, and the fall appears only
            // when append joins them.
            OffsetList head, tail;
            for (std::size_t i = 0; i < c.values.size(); ++i) (i < split ? head : tail).push_back(c.values[i]);
            head.append(tail);
            EXPECT_EQ(values_of(head), c.values) << "split at " << split;
        }
    }
}

TEST(OffsetList, PopBackAcrossAStretchBoundary) {
    OffsetList list;
    for (const std::uint64_t value : {std::uint64_t{1}, GIB4 + 1, 2 * GIB4 + 1}) list.push_back(value);
    list.pop_back();
    list.pop_back();
    // Two pops have left just 1. If the list still counted the popped stretches as passed, this
    // value would look like a fall and wide() would become true.
    list.push_back(GIB4 - 1);  // below the popped stretches: still 32 bits
    list.push_back(GIB4 + 3);
    EXPECT_FALSE(list.wide());
    EXPECT_EQ(values_of(list), (std::vector<std::uint64_t>{1, GIB4 - 1, GIB4 + 3}));
}

TEST(BitList, AppendsInBulkAtAnyAlignment) {
    // The lengths lie on and around multiples of 64, so the tail joins both at such an edge and
    // between two; with 63 bits before, 64 more bits cross it.
    for (const std::size_t before : {0u, 1u, 63u, 64u, 100u}) {
        for (const std::size_t after : {0u, 1u, 64u, 129u}) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
            BitList head, tail;
            std::vector<bool> expected;
            for (std::size_t i = 0; i < before + after; ++i) {
                // An uneven pattern that repeats every 15 bits. As 64 is no multiple of 15, bits
                // moved by 64 places do not match the expected ones.
                const bool bit = (i * 7 + i / 3) % 5 < 2;
                (i < before ? head : tail).push_back(bit);
                expected.push_back(bit);
            }
            head.append(tail);
            // Stops the test on a wrong size, since the loop below indexes head up to the expected
            // size.
            ASSERT_EQ(head.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(head[i], expected[i]) << i;
            // After a bulk append the last bit must still be writable and the next push must land
            // right behind it. The two get opposite values, so a mix-up shows. With no bits,
            // size() - 1 would wrap around.
            if (!expected.empty()) {
                head.set(expected.size() - 1, false);
                head.push_back(true);
                EXPECT_FALSE(head[expected.size() - 1]);
                EXPECT_TRUE(head[expected.size()]);
            }
        }
    }
}

}  // namespace
