// The CSV table's find bar and copy, timed on the document the view holds: the whole file
// loaded as a window shows it, every cell searched by the kind's own find in one call, then
// the first 100,000 rows selected and copied as the clipboard gets them.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

#include "bench/bench_csv.h"
#include "bench/measure.h"
#include "document/load_document.h"
#include "headless/headless.h"
#include "viewer/csv/csv_find.h"
#include "viewer/csv/csv_selection.h"

namespace bench {

namespace {

constexpr std::uint64_t COPIED_ROWS = 100'000;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int run_csv_find(const std::filesystem::path& path, std::string_view word) {
    const auto started = std::chrono::steady_clock::now();
    RecordingTextureStore textures;
    Document document = load_document(path, textures);
    auto* csv = std::get_if<CsvDoc>(&document);
    if (csv == nullptr) {
        std::fprintf(stderr, "not a CSV table\n");
        return 1;
    }
    const double load_ms = ms_since(started);
    const auto find_started = std::chrono::steady_clock::now();
    const FindStatus status = find_in_csv(*csv, FindRequest{word, 1, FindStep::None}, HUGE_VAL);
    const double find_ms = ms_since(find_started);

    const auto copy_started = std::chrono::steady_clock::now();
    const CsvSelection rows{CsvCell{1, 0}, CsvCell{COPIED_ROWS, csv->column_count == 0 ? 0 : csv->column_count - 1}};
    const std::string copied = csv_selected_text(*csv, rows);
    const double copy_ms = ms_since(copy_started);
    std::printf("{\"word\":\"%.*s\",\"count\":%zu,\"load_ms\":%.1f,\"find_ms\":%.1f,\"copy_rows\":%llu,\"copy_bytes\":%zu,"
                "\"copy_ms\":%.1f,\"ms\":%.1f,\"peak_kib\":%ld}\n",
                static_cast<int>(word.size()), word.data(), status.total, load_ms, find_ms,
                static_cast<unsigned long long>(COPIED_ROWS), copied.size(), copy_ms, ms_since(started), peak_memory_kib());
    return 0;
}

}  // namespace bench
