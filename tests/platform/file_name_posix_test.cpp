#include "platform/file_name.h"

#include <gtest/gtest.h>

// POSIX file names are bytes: a stem that is not UTF-8 falls back.
TEST(FileName, AStemThatIsNotUtf8FallsBack) {
    const std::filesystem::path path = "/a/bad\xFF.pdf";
    EXPECT_TRUE(platform::has_file_name(path));
    EXPECT_EQ(platform::file_stem_or(path, "-"), "-");
    EXPECT_EQ(platform::folder_of(path), "/a");
}
