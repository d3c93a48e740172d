// A mapped file cut short or replaced by another program while it is mapped.
#include "platform/guarded_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/reserved_memory.h"
#include "temp_folder.h"

namespace {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// Every byte of the mapping read after the file shrank: the part still in the file is as it
// was, the rest reads as zeros, and the mapping says whether pages were lost, however short
// the file became and however often it is read.
TEST(GuardedMapping, AFileCutShortReadsAsZerosPastItsNewEnd) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t cut_to;
        bool pages_lost;  // whole pages lay past the new end (a page the file still reaches into is kept)
    };
    const long page = sysconf(_SC_PAGESIZE);
    const auto pages = [page](double n) { return static_cast<std::size_t>(n * static_cast<double>(page)); };
    const Case CASES[] = {
        {"to nothing", pages(3), 0, true},
        {"within the first page", pages(3), 100, true},
        {"at a page boundary", pages(4), pages(2), true},
        {"by a few bytes within the last page", pages(2.5), pages(2.5) - 5, false},
    };
    TempFolder folder("guarded");
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string original = pattern(c.size);
        const std::filesystem::path path = folder.write(c.name, original);
        auto mapping = platform::map_file_guarded(path);
        ASSERT_TRUE(mapping) << mapping.error();
        const std::string_view bytes = mapping.value().bytes();
        ASSERT_EQ(bytes, original);
        EXPECT_FALSE(mapping.value().pages_lost());

        std::filesystem::resize_file(path, c.cut_to);
        for (int pass = 0; pass < 2; ++pass) {
            std::size_t zeros_past_end = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i < c.cut_to) {
                    ASSERT_EQ(bytes[i], original[i]) << i;
                } else {
                    zeros_past_end += bytes[i] == '\0';
                }
            }
            // The page holding the new end keeps the file's bytes before it and zeros after.
            EXPECT_EQ(zeros_past_end, c.size - c.cut_to);
        }
        EXPECT_EQ(mapping.value().pages_lost(), c.pages_lost);
    }
}

TEST(GuardedMapping, AFileReplacedOrRewrittenChangesItsStamp) {
    TempFolder folder("stamp");
    const std::filesystem::path path = folder.write("a.txt", "first version");
    const auto before = platform::file_stamp(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, 13u);
    EXPECT_EQ(platform::file_stamp(path), before) << "unchanged";

    const std::filesystem::path other = folder.write("b.txt", "second version");
    std::filesystem::rename(other, path);
    const auto replaced = platform::file_stamp(path);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced->file_id, before->file_id);
    EXPECT_FALSE(platform::file_stamp(folder / "missing.txt"));
}

// A buffer that only grows keeps its bytes where they are: committed in steps, never beyond
// what was reserved.
TEST(ReservedMemory, CommitsWithinItsReservation) {
    platform::ReservedMemory memory(64u << 20);
    ASSERT_EQ(memory.capacity(), 64u << 20);
    char* const start = memory.data();
    ASSERT_TRUE(memory.commit(10));
    memory.data()[0] = 'x';
    ASSERT_TRUE(memory.commit(40u << 20));
    memory.data()[(40u << 20) - 1] = 'y';
    EXPECT_EQ(memory.data(), start);
    EXPECT_EQ(memory.data()[0], 'x');
    EXPECT_TRUE(memory.commit(64u << 20));
    EXPECT_FALSE(memory.commit((64u << 20) + 1));

    platform::ReservedMemory moved = std::move(memory);
    EXPECT_EQ(moved.data(), start);
    EXPECT_EQ(moved.data()[(40u << 20) - 1], 'y');
    EXPECT_EQ(memory.capacity(), 0u);
}

}  // namespace
