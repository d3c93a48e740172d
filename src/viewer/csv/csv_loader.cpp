/*
 * Reads and decodes a CSV file, then parses it and derives column count and money columns,
 * reporting failures through Result.
 */
#include "viewer/csv/csv_loader.h"

#include <algorithm>
#include <vector>

#include "codec/text_decoding.h"
#include "core/texts.h"
#include "viewer/csv/csv_parser.h"

Result<CsvDoc> build_csv_document(std::string text, std::uint64_t file_size, const WorkPass& pass) {
    CsvDoc csv;
    // A cancelled parse also returns normally, with the records finished so far, so success does
    // not prove the whole text was read.
    csv.records = parse_csv(std::move(text), pass);
    if (csv.records.record_count() == 0) return Result<CsvDoc>::failure(EMPTY_CSV_MESSAGE);

    // With a header of 3 fields and a row of 5 the count is 5; shorter records read as empty
    // there.
    for (std::size_t record = 0; record < csv.records.record_count(); ++record)
        csv.column_count = std::max(csv.column_count, csv.records.field_count(record));
    std::vector<std::string_view> header(csv.header_length());
    for (std::size_t column = 0; column < header.size(); ++column) header[column] = csv.records.field(0, column);
    csv.amount_columns = find_amount_columns(header, csv.column_count);
    csv.file_size = file_size;
    return csv;
}

Result<CsvDoc> load_csv_document(const std::filesystem::path& path, const WorkPass& pass) {
    // Reading and decoding take about as long as parsing.
    auto file = read_text_file(path, pass.part(0, 1, 2));
    if (!file) return Result<CsvDoc>::failure(file.error());
    return build_csv_document(std::move(file.value().text), file.value().file_size, pass.part(1, 2, 2));
}
