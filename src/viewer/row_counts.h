#pragma once
// How many visual rows each line of a wrap takes, in about a byte a line: rows - 1 in a byte
// (the rare line of 255 rows or more in a list of its own) and the rows before every
// BLOCK-th line. Nearly every line of a log is one row, and a row list of four bytes a line
// would cost as much again as the line index.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class RowCounts {
public:
    static constexpr std::size_t BLOCK = 256;

    std::size_t lines() const { return per_line_.size(); }
    std::uint64_t total() const { return total_; }
    bool empty() const { return per_line_.empty(); }

    // Rows of `line`; rows before it (its first row's number; lines() gives total()).
    std::uint64_t rows_of(std::size_t line) const {
        const std::uint8_t value = per_line_[line];
        return value != MANY ? std::uint64_t{value} + 1 : many_rows(line);
    }
    std::uint64_t rows_before(std::size_t line) const;
    // The line that holds visual row `row` (below total()).
    std::size_t line_of_row(std::uint64_t row) const;

    void push_back(std::uint64_t rows);  // the next line's rows, at least 1
    void pop_back();
    void clear();
    void reserve(std::size_t lines);
    std::size_t memory_bytes() const;
    // Where the counts live: changes only when the list is filled anew or grows past its room.
    const void* data() const { return per_line_.data(); }

private:
    static constexpr std::uint8_t MANY = 255;
    std::uint64_t many_rows(std::size_t line) const;

    std::vector<std::uint8_t> per_line_;       // rows - 1, or MANY
    std::vector<std::uint64_t> block_starts_;  // [b]: rows before line b * BLOCK
    std::vector<std::pair<std::size_t, std::uint64_t>> many_;  // (line, rows) of the lines of MANY + 1 rows or more, in order
    std::uint64_t total_ = 0;
};
