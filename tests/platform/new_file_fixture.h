/*
 * Gives the file-writing tests a scratch tree and small helpers to fill it, read it back and list
 * it. SetUp makes both folders before each test body, which then gets its handle on the output
 * folder from open_out.
 */
#pragma once
// An output folder "out" and a folder "elsewhere" beside it, fresh for every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/new_file.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace new_file_fixture {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy each byte as it is, white space included; a file that cannot be
    // opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class NewFileTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "out");
        fs::create_directories(dir_ / "elsewhere");
    }

    platform::OutputFolder open_out() {
        auto folder = platform::open_output_folder(dir_ / "out", platform::FolderLink::Refuse, false);
        EXPECT_TRUE(folder) << folder.error();
        return std::move(folder.value());
    }

    // Must stay declared before dir_, which is initialised from it.
    TempFolder folder_{"newfile"};
    const fs::path dir_ = folder_.path();
};

}  // namespace new_file_fixture
