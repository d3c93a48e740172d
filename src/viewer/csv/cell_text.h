#pragma once
// How the table reads its cells: trimming, the numeric reading used by sorting and by
// money columns, and the money formatting itself.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Cells are trimmed of Unicode White_Space (utf8::trim_white_space) before they are read as
// numbers or compared.

// The value of `text` when all of it reads as a decimal floating-point number (optional
// sign, digits with an optional decimal point, optional exponent) and that value is finite.
// Infinity and NaN words, overflow, hex, inner spaces and thousands separators give nothing;
// underflow gives (signed) zero, as the nearest double would.
std::optional<double> read_finite_number(std::string_view text);

// Digits of |value| with a comma before every group of three from the right; "-" for negatives.
std::string group_thousands(std::int64_t value);

// What a money column shows for a cell: integers and decimals regrouped by thousands with
// the written number of fraction digits kept; anything else trimmed but otherwise as written.
std::string format_amount(std::string_view text);

// The order of two cells of the sort column: both trimmed, numerically when both read as
// finite numbers, otherwise byte by byte (a proper prefix first); reversed when descending.
// Not transitive for a column that mixes numbers with texts starting with digits.
std::strong_ordering compare_cells(std::string_view a, std::string_view b, bool ascending);
