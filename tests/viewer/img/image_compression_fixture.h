/*
 * Fills a temporary folder with pictures through shell commands, hands them to the compression and
 * reads back names and bytes, so that a test can compare the folder before and after. Sources must
 * be made first.
 */
#pragma once
// A folder of images made by ImageMagick for the compression tests, and what they read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell_command.h"
#include "temp_folder.h"
#include "viewer/img/image_compression.h"

namespace image_compression_fixture {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ImageCompressionTest : public testing::Test {
protected:
    void magick(const std::string& arguments) {
        // The arguments reach the shell unquoted, so a caller quotes names itself; error output
        // joins standard output.
        const std::string command = "cd " + shell_command::quoted(dir_) + " && convert " + arguments + " 2>&1";
        ASSERT_EQ(shell_command::run(command), 0) << command;
    }
    // Names are UTF-8, whatever the system's code page.
    ToolOutcome compress(const std::string& name, std::uint16_t rotation = 0) {
        return compress_image(dir_ / platform::path_from_utf8(name), rotation);
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(platform::path_display_text(entry.path().filename()));
        // Directory iteration has no fixed order, so only sorted lists can be compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_{"imgz"};
    // Initialised from `folder_`, which must therefore be declared above it.
    const fs::path dir_ = folder_.path();
};

}  // namespace image_compression_fixture
