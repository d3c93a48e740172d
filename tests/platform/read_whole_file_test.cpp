#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class ReadWholeFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("brisklet-readwhole-" + std::to_string(platform::process_id()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

// Every byte of the file comes back, whatever the size: the buffer is filled by the reads
// alone, so a byte the reads missed would show as garbage rather than as zero.
TEST_F(ReadWholeFileTest, EveryByteComesBackAtEverySize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4097},
                                   std::size_t{3} << 20, (std::size_t{5} << 20) + 7}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        const auto read = platform::read_whole_file(write("file.bin", bytes));
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(read.value() == bytes);
    }
}

TEST_F(ReadWholeFileTest, AFolderOrAMissingFileIsAnError) {
    EXPECT_FALSE(platform::read_whole_file(dir_));
    EXPECT_FALSE(platform::read_whole_file(dir_ / "missing.txt"));
}

}  // namespace
