#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "viewer/csv/csv_records.h"

// parse_csv is declared in csv_records.h, beside the table whose arena it fills.

// Per column: does the header name a money amount? The header cell, trimmed of Unicode white
// space, ends with 金額, 総額, 残高 or 請求額. Columns beyond the header are not.
std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count);
