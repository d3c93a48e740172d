#pragma once
// Splitting decoded CSV text into records and fields: comma separator, double-quote quoting,
// CR, LF and CR LF ending records (see csv_parser.cpp). The text may come in pieces, parsed
// apart and on several threads at once: where a piece stands (inside quotes or not) follows
// from the text before it by counting quotes alone, so every piece is parsed on its own, and
// CsvAssembler joins the records that run across pieces.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_signal.h"
#include "viewer/csv/csv_records.h"

// What the text before a piece leaves open at the piece's first byte.
struct CsvParseStart {
    bool quoted = false;                 // inside quotes
    bool after_closing_quote = false;    // a quote first in the piece is a literal one (the pair "" was cut)
    bool after_carriage_return = false;  // a line feed first in the piece ends nothing (CR LF was cut)
    bool at_record_start = true;         // no record is open: the start of the text
};

// Where the piece after `piece` begins, `piece` having begun at `start`.
CsvParseStart parse_start_after(std::string_view piece, const CsvParseStart& start);
// The same from what it takes of the piece: its quote characters and its last byte.
CsvParseStart parse_start_after(std::size_t quotes, char last, const CsvParseStart& start);
// Quote characters in `text`.
std::size_t count_quotes(std::string_view text);

// One piece parsed: the records it holds whole, and what it adds to the records open at its
// two ends.
struct CsvPiece {
    CsvRecordParts head;             // before the piece's first record end: more of the record open before it
    bool closes_open_record = false;  // that record ends in this piece
    bool leaves_head = false;        // the parse got past the head: `records` and `tail` are this piece's
    std::shared_ptr<CsvChunk> records;  // the records that begin and end inside the piece; null when none
    CsvRecordParts tail;             // the record still open at the piece's end
};

// What a parse fills and empties again, kept from piece to piece to spare its allocations.
struct CsvParseScratch {
    std::vector<std::uint64_t> field_ends;     // per field, from its record's start
    std::vector<std::uint64_t> record_starts;  // per record, from the first whole record's start
    std::vector<std::uint64_t> first_fields;   // per record and one more
};

// Parses one piece beginning as `start`.
CsvPiece parse_csv_piece(std::string_view piece, const CsvParseStart& start, CsvParseScratch& scratch);

// Puts parsed pieces, taken in order, together into chunks of whole records.
class CsvAssembler {
public:
    using Chunks = std::vector<std::shared_ptr<const CsvChunk>>;
    // Adds to `out` what the piece finished: the record it closed, then its own records.
    void add(CsvPiece piece, Chunks& out);
    // The end of the text: the record still open, if it holds anything, goes to `out`.
    void finish(Chunks& out);

private:
    CsvRecordParts open_;
};

// Splits a whole decoded text into records (see CsvAssembler), a piece at a time. `pass`
// follows the parse; once it is cancelled the parse stops with part of the table.
CsvRecords parse_csv(std::string_view text, const WorkPass& pass = {});

// Per column: does the header name a money amount? The header cell, trimmed of Unicode white
// space, ends with 金額, 総額, 残高 or 請求額. Columns beyond the header are not.
std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count);
