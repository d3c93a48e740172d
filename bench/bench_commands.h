/*
 * Declares the entry points of the load, dump, frame and text benchmarks, each of which returns an
 * int status.
 */
#pragma once

#include <filesystem>

namespace bench {

int run_load(const std::filesystem::path& path);
int run_dump(const std::filesystem::path& path);
int run_frames(const std::filesystem::path& path, int frame_count);
// Needs argv[1], the command, and argv[2], its file, to be present.
int run_text_command(int argc, char** argv);  // bench_text.cpp
int run_text_quality(const char* tsv);         // bench_text_quality_posix.cpp (win32: not available)

}  // namespace bench
