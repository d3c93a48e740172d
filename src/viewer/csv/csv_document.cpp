/*
 * Builds a CSV document from decoded text: the parsed records give the column count and, through
 * the header, the money columns, while text without a record becomes an error document.
 */
#include "viewer/csv/csv_document.h"

#include <algorithm>
#include <vector>

#include "viewer/csv/csv_parser.h"

Document build_csv_document(std::string text, std::uint64_t file_size) {
    CsvDoc csv;
    csv.records = parse_csv(std::move(text));
    if (csv.records.record_count() == 0) return error_document(EMPTY_CSV_MESSAGE);

    for (std::size_t record = 0; record < csv.records.record_count(); ++record)
        csv.column_count = std::max(csv.column_count, csv.records.field_count(record));
    // Views into the arena, needed only until the flags are computed.
    std::vector<std::string_view> header(csv.header_length());
    for (std::size_t column = 0; column < header.size(); ++column) header[column] = csv.records.field(0, column);
    csv.amount_columns = find_amount_columns(header, csv.column_count);
    csv.file_size = file_size;
    return csv;
}
