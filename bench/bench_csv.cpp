/*
 * Writes sample CSV files and measures how the viewer copes with a CSV. run_csv_bench takes one
 * file through read, decode and parse, each stage feeding the next, then sorts the loaded table
 * and finally moves it into an App to time frames. The order is part of the measurement: peak
 * memory can only rise, so it is read after the load, after the sorts and at the very end. The
 * frame runs share one clock variable, which keeps time moving forward between them.
 */
#include "bench/bench_csv.h"

#include <time.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "app/app.h"
#include "bench/measure.h"
#include "codec/text_decoding.h"
#include "document/document.h"
#include "headless/headless.h"
#include "platform/platform.h"
#include "viewer/csv/csv_loader.h"
#include "viewer/csv/row_sort.h"

namespace bench {

namespace {

// The length of each array is the bound of its random draw, so adding or removing an entry changes
// which ones later rows get.
const char* const SURNAMES[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村", "小林", "加藤", "吉田", "山本"};
const char* const GIVEN_NAMES[] = {"太郎", "花子", "一郎", "美咲", "健", "陽菜", "翔", "さくら"};
const char* const PRODUCTS[] = {"りんご", "みかん", "ノートパソコン", "ボールペン", "コーヒー豆", "緑茶", "電池", "傘"};
// These are pasted into the row as they stand, so they must already be valid CSV. The quotes keep
// the comma in the third entry from opening an extra column, and the doubled quotes in the fifth
// read back as 備考 "A".
const char* const NOTES[] = {"", "至急", "\"要確認, 再送\"", "済", "\"備考 \"\"A\"\"\"", "返品"};

// A small fixed generator so the file is the same on every machine.
struct Random {
    // Must not start at 0: shifts and xors of 0 give 0 for ever. From 1 the three steps give 8193,
    // 8257 and 1082269761.
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Yields 0 to bound - 1, so below(50) + 1 is 1 to 50. The bound must not be 0.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
};

// Mean CPU milliseconds of `count` frames, the wheel turning one notch each frame, first by
// `first_notch` and then back, so every frame lays out other rows and the last one is back
// where the first began.
double frame_cpu_ms(HeadlessUi& ui, App& app, int count, float first_notch, double& clock) {
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        Frame frame = ui.make_frame(clock += 1.0 / 60.0);
        // Opposite notches cancel in pairs, so only an even count ends where it began; the callers
        // pass 10 and 200.
        ImGui::GetIO().MouseWheel = (i % 2 == 0) ? first_notch : -first_notch;
        const double started = cpu_seconds();
        ui.run(app, frame);
        total += cpu_seconds() - started;
    }
    // Leaves no notch behind for the next frame, which in run_csv_bench is the one that presses
    // End.
    ImGui::GetIO().MouseWheel = 0.0f;
    return total * 1e3 / count;
}

}  // namespace

int run_csv_generate(const std::filesystem::path& path, std::uint64_t rows) {
    // The deleter closes the file on every way out of the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "wb"), std::fclose);
    if (!file) {
        std::perror("csv-generate");
        return 1;
    }
    std::fputs("番号,日付,氏名,商品,数量,単価,金額,残高,メモ,コード\n", file.get());
    Random random{0x9E3779B97F4A7C15ull};
    long long balance = 1'000'000;
    std::string line;
    for (std::uint64_t row = 0; row < rows; ++row) {
        const auto quantity = static_cast<long long>(random.below(50) + 1);
        const auto price_cents = static_cast<long long>(random.below(2'000'000) + 100);
        // Integer division drops the fraction: 3 pieces at 12345 cents make 37035 cents, written
        // as 370, while the price itself is written as 123.45.
        const long long amount = quantity * price_cents / 100;
        balance += (random.below(2) ? amount : -amount);
        char text[256];
        // Days stop at 28 so that the date exists in every month. The code is padded to six
        // digits, so 42 becomes K000042.
        std::snprintf(text, sizeof text, "%llu,2024-%02d-%02d,%s%s,%s,%lld,%lld.%02lld,%lld,%lld,%s,K%06llu\n",
                      static_cast<unsigned long long>(random.below(10'000'000)), static_cast<int>(random.below(12) + 1),
                      static_cast<int>(random.below(28) + 1), SURNAMES[random.below(std::size(SURNAMES))],
                      GIVEN_NAMES[random.below(std::size(GIVEN_NAMES))], PRODUCTS[random.below(std::size(PRODUCTS))], quantity,
                      price_cents / 100, price_cents % 100, amount, balance, NOTES[random.below(std::size(NOTES))],
                      static_cast<unsigned long long>(random.below(1'000'000)));
        line = text;
        std::fwrite(line.data(), 1, line.size(), file.get());
    }
    return std::fflush(file.get()) == 0 ? 0 : 1;
}

int run_csv_bench(const std::filesystem::path& path) {
    double started = cpu_seconds();
    auto bytes = platform::read_whole_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    const double read_s = cpu_seconds() - started;
    // Taken now because the raw bytes are replaced by an empty string after decoding, while the
    // parser and the report still need the size.
    const std::uint64_t file_size = bytes.value().size();

    started = cpu_seconds();
    std::string text = decode_text(bytes.value());
    bytes.value() = std::string();
    const double decode_s = cpu_seconds() - started;

    started = cpu_seconds();
    Document document = document_from(build_csv_document(std::move(text), file_size));
    const double parse_s = cpu_seconds() - started;
    const long peak_after_load_kib = peak_memory_kib();
    auto* csv = std::get_if<CsvDoc>(&document);
    if (csv == nullptr) {
        std::fprintf(stderr, "not a table\n");
        return 1;
    }
    const std::size_t table_bytes = csv->records.memory_bytes();

    // Column 6 holds integers (金額), column 2 Japanese names.
    started = cpu_seconds();
    sort_rows(*csv, 6, true);
    const double sort_number_s = cpu_seconds() - started;
    started = cpu_seconds();
    sort_rows(*csv, 2, true);
    const double sort_text_s = cpu_seconds() - started;
    // Drops the row order before the frames, so they are not measured on a sorted table.
    csv->row_order.clear();
    const long peak_after_sorts_kib = peak_memory_kib();

    HeadlessUi ui;
    ImGui::GetIO().MousePos = ImVec2(300.0f, 300.0f);  // over the table, for the wheel
    App app;
    // The table now lives in the App. The csv pointer still refers to the moved-from document, so
    // everything below fetches the table through app.document.
    app.document = std::move(document);
    double clock = 1.0;
    frame_cpu_ms(ui, app, 10, -1.0f, clock);  // fonts and glyphs settle
    const double top_ms = frame_cpu_ms(ui, app, 200, -1.0f, clock);
    {
        Frame frame = ui.make_frame(clock += 1.0 / 60.0);
        // Jumps to the last rows, after which the first notch has to go up: a downward one would
        // have nowhere to scroll.
        frame.input.key_presses.push_back(KeyPress{Key::End});
        ui.run(app, frame);
    }
    frame_cpu_ms(ui, app, 10, 1.0f, clock);
    const double bottom_ms = frame_cpu_ms(ui, app, 200, 1.0f, clock);
    const CsvTableLayout& layout = std::get<CsvDoc>(*app.document).layout;

    // bottom_last_row_shown checks that the frames really ran at the end: with 1000 rows, a first
    // shown row of 970 and 30 shown rows add up to 1000 and print true.
    std::printf(
        "{\"rows\":%zu,\"columns\":%zu,\"file_size\":%llu,\"read_cpu_ms\":%.1f,\"decode_cpu_ms\":%.1f,\"parse_cpu_ms\":%.1f,"
        "\"table_bytes\":%zu,\"sort_number_cpu_ms\":%.1f,\"sort_text_cpu_ms\":%.1f,\"frame_top_cpu_ms\":%.3f,"
        "\"frame_bottom_cpu_ms\":%.3f,\"bottom_last_row_shown\":%s,\"peak_after_load_kib\":%ld,\"peak_after_sorts_kib\":%ld,\"peak_memory_kib\":%ld}\n",
        std::get<CsvDoc>(*app.document).row_count(), std::get<CsvDoc>(*app.document).column_count,
        static_cast<unsigned long long>(file_size), read_s * 1e3, decode_s * 1e3, parse_s * 1e3, table_bytes,
        sort_number_s * 1e3, sort_text_s * 1e3, top_ms, bottom_ms,
        layout.first_shown_row + layout.shown_row_count == std::get<CsvDoc>(*app.document).row_count() ? "true" : "false",
        peak_after_load_kib, peak_after_sorts_kib, peak_memory_kib());
    return 0;
}

}  // namespace bench
