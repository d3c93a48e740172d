#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

class ReadWholeFileTest : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) const {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TempFolder folder_{"readwhole"};
    const fs::path dir_ = folder_.path();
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
