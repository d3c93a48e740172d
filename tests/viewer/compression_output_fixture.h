/*
 * Test support for code that writes through a PendingOutput: byte-exact reading and writing,
 * creation of the pending output, and a per-test folder whose entry count gives away leftover
 * temporaries.
 */
#pragma once
// A fresh folder for the outputs of the tools, and the files in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.h"
#include "viewer/pending_output.h"

namespace compression_output_fixture {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, std::string_view bytes) {
    // Existing contents are truncated, and the stream closes at the end of this statement, so a
    // read right after sees the bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline PendingOutput pending(const fs::path& output_path) {
    auto output = PendingOutput::create(output_path);
    if (!output) ADD_FAILURE() << output.error();
    return std::move(output.value());
}

class CompressionOutputTest : public testing::Test {
protected:
    std::size_t files_in_dir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    TempFolder folder_{"out"};
    // Declared after `folder_` because members are initialized in declaration order.
    const fs::path dir_ = folder_.path();
};

}  // namespace compression_output_fixture
