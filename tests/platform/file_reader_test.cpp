#include "platform/file_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

// Pieces come back byte for byte from anywhere in the file; a read reaching past the end is
// short, and one past it reads nothing.
TEST(FileReader, ReadsPiecesAnywhereShortAtTheEnd) {
    const TempFolder folder("reader");
    const std::string bytes = pattern(10'000);
    auto reader = platform::FileReader::open(folder.write("file.bin", bytes));
    ASSERT_TRUE(reader) << reader.error();
    EXPECT_EQ(reader.value().size(), bytes.size());
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::size_t expected;
    };
    const Case CASES[] = {{0, 100, 100}, {1, 9'999, 9'999}, {9'990, 100, 10}, {10'000, 5, 0}, {20'000, 5, 0}, {0, 0, 0}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
        std::string piece(c.count, '\0');
        const auto got = reader.value().read_at(c.offset, piece.data(), piece.size());
        ASSERT_TRUE(got) << got.error();
        ASSERT_EQ(got.value(), c.expected);
        EXPECT_EQ(piece.substr(0, got.value()), bytes.substr(std::min<std::size_t>(c.offset, bytes.size()), c.expected));
    }
}

// The reader notices a file changed after it was opened: grown, cut short, or written over
// in place (the same size, a later modification time). Left alone, it is unchanged.
TEST(FileReader, NoticesTheFileChangedUnderIt) {
    const TempFolder folder("reader-changed");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool unchanged;
    };
    const Case CASES[] = {
        {"left alone", [](const fs::path&) {}, true},
        {"grown", [](const fs::path& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "more"; }, false},
        {"cut short", [](const fs::path& path) { fs::resize_file(path, 10); }, false},
        {"written over in place",
         [](const fs::path& path) {
             std::ofstream(path, std::ios::in | std::ios::out | std::ios::binary) << "XYZ";
             fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
         },
         false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.write("file.csv", pattern(1'000));
        auto reader = platform::FileReader::open(path);
        ASSERT_TRUE(reader) << reader.error();
        EXPECT_TRUE(reader.value().unchanged());
        c.change(path);
        EXPECT_EQ(reader.value().unchanged(), c.unchanged);
    }
}

TEST(FileReader, AFolderOrAMissingFileIsRefused) {
    const TempFolder folder("reader-refused");
    EXPECT_FALSE(platform::FileReader::open(folder.path()));
    EXPECT_FALSE(platform::FileReader::open(folder / "missing.csv"));
}
