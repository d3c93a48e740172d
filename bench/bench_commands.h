#pragma once

#include <filesystem>

namespace bench {

int run_load(const std::filesystem::path& path);
int run_dump(const std::filesystem::path& path);
int run_frames(const std::filesystem::path& path, int frame_count);
int run_text_command(int argc, char** argv);  // bench_text.cpp

}  // namespace bench
