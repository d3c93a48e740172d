#pragma once
// The GUI thread's side of a table that grows while its file is read (see csv_feed.h): what
// the feed finished is added to the document between frames, cheaply (chunks are shared, not
// copied), until the table is whole.

#include <string>

#include "viewer/csv/csv_doc.h"

// Adds what the read handed over to the table: its records, the column count, the share read,
// and why the read ended early if it did.
void take_csv_batch(CsvDoc& csv, CsvBatch batch);

// Takes in what the read finished, waiting at most `seconds` for it (infinite: until the
// table is whole); false once it is whole, or the read has been stopped.
bool grow_csv_document(CsvDoc& csv, double seconds);

// Stops the read; the table stays as far as it came.
void stop_csv_growth(CsvDoc& csv);

// The amount flags of the header and column count the table has now.
void update_amount_columns(CsvDoc& csv);

// What a read that ended early tells the user: the reason, then how many rows are shown.
std::string read_notice_text(const std::string& problem, std::size_t rows);
