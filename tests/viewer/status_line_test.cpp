#include "viewer/status_line.h"

#include <gtest/gtest.h>

TEST(FormatFileSize, UnitsAndRounding) {
    struct Case {
        std::uint64_t bytes;
        const char* expected;
    };
    const Case CASES[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1280, "1.2 KB"},  // exactly 1.25: the tie goes to the even digit
        {1536, "1.5 KB"},
        {1331, "1.3 KB"},  // 1.2998...
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5452595, "5.2 MB"},
        {5ull << 30, "5120.0 MB"},
        {UINT64_MAX, "17592186044416.0 MB"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(format_file_size(c.bytes), c.expected);
    }
}
