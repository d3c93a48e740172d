#include "bench/bench_search.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/measure.h"
#include "codec/text_decoding.h"
#include "codec/text_search.h"
#include "viewer/csv/csv_parser.h"

namespace bench {

namespace {

double now_ms() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// What one frame's share of long work gets through at a few GB/s.
constexpr std::size_t STEP_BYTES = std::size_t{8} << 20;

struct Counted {
    std::size_t matches = 0;
    std::size_t steps = 0;
};

// The text view's way: every match kept (the bar steps through them), a step at a time.
Counted count_in_text(const TextMatcher& matcher, std::string_view text) {
    SearchProgress progress;
    Counted counted;
    do {
        ++counted.steps;
    } while (!search_step(matcher, text, TextEnd::Final, progress, STEP_BYTES));
    counted.matches = progress.matches.size();
    return counted;
}

// The table's way: each cell on its own, so no match runs from one cell into the next; a step
// is a run of rows.
Counted count_in_cells(const TextMatcher& matcher, const CsvRecords& records) {
    constexpr std::size_t STEP_ROWS = 65536;
    Counted counted;
    std::vector<ByteRange> cell_matches;
    for (std::size_t record = 0; record < records.record_count(); ++record) {
        if (record % STEP_ROWS == 0) ++counted.steps;
        for (std::size_t field = 0; field < records.field_count(record); ++field) {
            const std::string_view cell = records.field(record, field);
            cell_matches.clear();
            for (std::size_t pos = 0; pos < cell.size();) pos = matcher.find(cell, pos, cell.size(), cell_matches);
            counted.matches += cell_matches.size();
        }
    }
    return counted;
}

// A UTF-8 file read a piece at a time and never held whole (StreamSearch), the matches of
// each piece counted and let go: what a search costs without the view's whole-file read and
// match list. Pieces of 128 KiB stay in the cache between the read and the search, as grep's
// do. The time spent reading is added to `read_ms`.
Counted count_streamed(const TextMatcher& matcher, const std::filesystem::path& path, double& read_ms) {
    constexpr std::size_t PIECE_BYTES = std::size_t{128} << 10;
    Counted counted;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "rb"), std::fclose);
    if (!file) return counted;
    std::vector<char> piece(PIECE_BYTES);
    std::vector<ByteRange> matches;
    StreamSearch stream(matcher);
    for (;;) {
        const double started = now_ms();
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        read_ms += now_ms() - started;
        if (got == 0) break;
        ++counted.steps;
        stream.feed(std::string_view(piece.data(), got), matches);
        counted.matches += matches.size();
        matches.clear();
    }
    stream.finish(matches);
    counted.matches += matches.size();
    return counted;
}

}  // namespace

int run_search(const std::filesystem::path& path, std::string_view word, SearchWay way) {
    const double started = now_ms();
    if (way == SearchWay::Stream) {
        double read_ms = 0.0;
        const TextMatcher matcher(word);
        const Counted counted = count_streamed(matcher, path, read_ms);
        const double ms = now_ms() - started;
        std::printf("{\"word\":%s,\"case_sensitive\":%s,\"way\":\"stream\",\"count\":%zu,\"steps\":%zu,"
                    "\"read_ms\":%.1f,\"search_ms\":%.1f,\"ms\":%.1f,\"peak_kib\":%ld}\n",
                    json_string(word).c_str(), matcher.case_sensitive() ? "true" : "false", counted.matches, counted.steps,
                    read_ms, ms - read_ms, ms, peak_memory_kib());
        return 0;
    }
    const bool cells = way == SearchWay::Cells;
    Result<DecodedFile> file = read_text_file(path);
    if (!file) {
        std::fprintf(stderr, "%s\n", file.error().c_str());
        return 1;
    }
    std::string text = std::move(file.value().text);
    const std::size_t text_bytes = text.size();
    CsvRecords records;
    if (cells) records = parse_csv(std::move(text));
    const double read_ms = now_ms() - started;
    const double search_started = now_ms();
    const TextMatcher matcher(word);
    const double prepare_ms = now_ms() - search_started;
    const Counted counted = cells ? count_in_cells(matcher, records) : count_in_text(matcher, text);
    const double search_ms = now_ms() - search_started;
    std::printf("{\"word\":%s,\"case_sensitive\":%s,\"way\":\"%s\",\"bytes\":%zu,\"count\":%zu,\"steps\":%zu,"
                "\"read_ms\":%.1f,\"prepare_ms\":%.1f,\"search_ms\":%.1f,\"ms\":%.1f,\"peak_kib\":%ld}\n",
                json_string(word).c_str(), matcher.case_sensitive() ? "true" : "false", cells ? "cells" : "text", text_bytes,
                counted.matches, counted.steps, read_ms, prepare_ms, search_ms, now_ms() - started, peak_memory_kib());
    return 0;
}

}  // namespace bench
