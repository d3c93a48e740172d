#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace bench {

// Writes a CSV of `rows` rows and 10 columns (numbers, dates, Japanese text, quoted fields),
// the same bytes for the same count.
int run_csv_generate(const std::filesystem::path& path, std::uint64_t rows);

// Times the stages of opening a CSV (read, decode, parse), sorting by a numeric and by a text
// column, and headless frames at the top and at the bottom of the table; one JSON line. All
// times are CPU time of this process: the machines it runs on are shared, and wall time there
// mostly measures the neighbours.
int run_csv_bench(const std::filesystem::path& path);

// Loads the table whole, then times the find bar's search for `word` through every cell (the
// kind's own find, in one call) and the copy of its first 100,000 rows; one JSON line.
int run_csv_find(const std::filesystem::path& path, std::string_view word);

}  // namespace bench
