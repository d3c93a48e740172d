#pragma once
// The cells the user has selected in the table: a rectangle of shown rows and columns from the
// cell first clicked (the anchor) to the one Shift+click reached, and the text Ctrl+C copies.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CsvDoc;

// A cell as shown: `row` 0 is the header, row r + 1 the shown body row r (as CsvMatch::row).
struct CsvCell {
    std::uint64_t row = 0;
    std::size_t column = 0;
    bool operator==(const CsvCell&) const = default;
};

struct CsvSelection {
    std::optional<CsvCell> anchor;  // none: nothing selected
    CsvCell focus;                  // the corner across from the anchor

    bool empty() const { return !anchor.has_value(); }
    // The rectangle, first and last row and column, both included.
    std::uint64_t first_row() const;
    std::uint64_t last_row() const;
    std::size_t first_column() const;
    std::size_t last_column() const;
    bool contains(CsvCell cell) const;
    bool operator==(const CsvSelection&) const = default;
};

// One cell.
CsvSelection single_cell(CsvCell cell);
// Every cell, the header row included: a table copied whole pastes with its column names.
CsvSelection whole_table(const CsvDoc& csv);

// A cell as a spreadsheet reads it in tab-separated text: as it is, or, holding a tab, a line
// break or a double quote, in double quotes with each inner one doubled.
void append_tsv_field(std::string& out, std::string_view cell);

// The selected rectangle, clamped to the table, as tab-separated rows in shown order, "\n"
// after each row but the last.
std::string csv_selected_text(const CsvDoc& csv, const CsvSelection& selection);
