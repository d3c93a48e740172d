#pragma once

#include <filesystem>
#include <string_view>

namespace bench {

// How the file is searched: as the text view holds it (read and decoded whole, then bounded
// steps), as the table view does (parsed as CSV, cell by cell), or read a piece at a time and
// never held whole (a UTF-8 file; StreamSearch).
enum class SearchWay { Text, Cells, Stream };

// Counts the matches of `word` in the file the way the find bar does. One JSON line: the
// count, the read and search milliseconds, the number of steps and the peak memory.
int run_search(const std::filesystem::path& path, std::string_view word, SearchWay way);

}  // namespace bench
