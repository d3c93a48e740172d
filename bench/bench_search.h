#pragma once

#include <filesystem>
#include <string_view>

namespace bench {

// Counts the matches of `word` in the file the way the find bar does: the file read and
// decoded as a text view holds it, then searched in bounded steps (`cells`: parsed as a CSV
// table and searched cell by cell, as the table view does). One JSON line: the count, the
// read and search milliseconds, the number of steps and the peak memory.
int run_search(const std::filesystem::path& path, std::string_view word, bool cells);

}  // namespace bench
