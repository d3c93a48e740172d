#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_signal.h"
#include "viewer/csv/csv_records.h"

// Splits decoded CSV text into records and fields (comma separator, double-quote quoting, CR,
// LF and CR LF ending records, see csv_parser.cpp). Takes the text over and compacts it in
// place into the table's arena, so the table never holds a second copy of the file. `pass`
// follows the parse; once it is cancelled the parse stops with part of the table.
CsvRecords parse_csv(std::string text, const WorkPass& pass = {});

// Per column: does the header name a money amount? The header cell, trimmed of Unicode white
// space, ends with 金額, 総額, 残高 or 請求額. Columns beyond the header are not.
std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count);
