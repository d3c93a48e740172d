#include "viewer/csv/csv_growth.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/texts.h"
#include "viewer/csv/csv_parser.h"

namespace {

// Everything read so far was decoded wrongly: the table starts again, empty. The view's state
// that rested on the old rows goes with them.
void restart_table(CsvDoc& csv) {
    csv.records.clear();
    csv.row_order.clear();
    csv.column_count = 0;
    csv.amount_columns.clear();
    csv.bytes_read = 0;
    csv.layout = CsvTableLayout{};
    csv.selection = CsvSelection{};
    ++csv.order_stamp;
}

void take_batches(CsvDoc& csv) {
    for (CsvBatch& batch : csv.feed->take()) take_csv_batch(csv, std::move(batch));
}

}  // namespace

void update_amount_columns(CsvDoc& csv) {
    std::vector<std::string_view> header(csv.header_length());
    for (std::size_t column = 0; column < header.size(); ++column) header[column] = csv.records.field(0, column);
    csv.amount_columns = find_amount_columns(header, csv.column_count);
}

std::string read_notice_text(const std::string& problem, std::size_t rows) {
    return problem + CSV_ROWS_SHOWN + std::to_string(rows) + CSV_ROWS_SHOWN_END;
}

void take_csv_batch(CsvDoc& csv, CsvBatch batch) {
    if (batch.restart) restart_table(csv);
    const std::size_t header_before = csv.header_length();
    const std::size_t columns_before = csv.column_count;
    for (auto& chunk : batch.chunks) {
        csv.column_count = std::max(csv.column_count, chunk->widest);
        csv.records.append(std::move(chunk));
    }
    // The flags follow the header and the column count, which change only as records arrive.
    if (csv.column_count != columns_before || csv.header_length() != header_before) update_amount_columns(csv);
    csv.bytes_read = std::max(csv.bytes_read, batch.bytes_read);
    if (!batch.problem.empty()) csv.read_problem = std::move(batch.problem);
}

bool grow_csv_document(CsvDoc& csv, double seconds) {
    if (!csv.feed) return false;
    const bool to_the_end = std::isinf(seconds) && seconds > 0;
    do {
        if (csv.feed->wait(seconds)) take_batches(csv);
        if (csv.feed->drained()) {
            // The read has ended and everything it handed over is in: the table is whole.
            csv.feed.reset();
            return false;
        }
    } while (to_the_end);
    return true;
}

void stop_csv_growth(CsvDoc& csv) { csv.feed.reset(); }
