#include "viewer/csv/csv_loader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "codec/text_decoding.h"
#include "core/texts.h"
#include "platform/file_reader.h"
#include "viewer/csv/csv_growth.h"
#include "viewer/csv/csv_parser.h"

namespace {

Result<CsvDoc> read_whole(const platform::FileReader& file, const WorkPass& pass) {
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    const auto got = file.read_at(0, bytes.data(), bytes.size());
    if (!got) return Result<CsvDoc>::failure(got.error());
    bytes.resize(got.value());
    const std::uint64_t file_size = bytes.size();
    // Reading and decoding take about as long as parsing.
    std::string text = decode_text(std::move(bytes), pass.part(0, 1, 2));
    return build_csv_document(text, file_size, pass.part(1, 2, 2));
}

// Reads here until the first record is there (or the read ends); the rest is read on by a
// feed of the table's own. Nothing to show: what went wrong with the read is the message,
// else the file is empty.
Result<CsvDoc> first_rows(CsvDoc csv, CsvRead read, const WorkPass& pass) {
    const auto take = [&csv, &pass](CsvBatch batch) {
        take_csv_batch(csv, std::move(batch));
        pass.reach(csv.bytes_read, csv.file_size);
    };
    const bool ended = read.run(take, [&csv] { return csv.records.record_count() > 0; }, [&pass] { return pass.cancelled(); });
    if (pass.cancelled()) return Result<CsvDoc>::failure(std::string());  // a stopped load's table is dropped
    if (!ended) csv.feed = start_csv_feed(std::move(read));
    if (csv.records.record_count() > 0) return csv;
    if (!csv.read_problem.empty()) return Result<CsvDoc>::failure(csv.read_problem);
    return Result<CsvDoc>::failure(EMPTY_CSV_MESSAGE);
}

}  // namespace

Result<CsvDoc> build_csv_document(std::string_view text, std::uint64_t file_size, const WorkPass& pass) {
    CsvDoc csv;
    csv.records = parse_csv(text, pass);
    if (csv.records.record_count() == 0) return Result<CsvDoc>::failure(EMPTY_CSV_MESSAGE);
    for (std::size_t chunk = 0; chunk < csv.records.chunk_count(); ++chunk)
        csv.column_count = std::max(csv.column_count, csv.records.chunk(chunk).widest);
    update_amount_columns(csv);
    csv.file_size = file_size;
    csv.bytes_read = file_size;
    return csv;
}

Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass, const CsvFeedOptions& options) {
    auto file = platform::FileReader::open(path);
    if (!file) return Result<CsvDoc>::failure(file.error());
    if (file.value().size() <= options.first_piece_bytes) return read_whole(file.value(), pass);
    CsvDoc csv;
    csv.file_size = file.value().size();
    return first_rows(std::move(csv), CsvRead(std::move(file).value(), options), pass);
}

Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass) {
    return load_csv_document(path, pass, CsvFeedOptions{});
}
