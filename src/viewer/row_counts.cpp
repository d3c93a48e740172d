/*
 * Converts between lines and visual rows by jumping to a block through its stored starting row,
 * then adding up counts inside that block alone. Appending and removing at the end keep the
 * counts, block starts, long-line list and total in step.
 */
#include "viewer/row_counts.h"

#include <algorithm>

// Call only for a line marked MANY: the search result is used without checking for a match.
std::uint64_t RowCounts::many_rows(std::size_t line) const {
    const auto found = std::lower_bound(many_.begin(), many_.end(), line, [](const auto& entry, std::size_t l) { return entry.first < l; });
    return found->second;
}

std::uint64_t RowCounts::rows_before(std::size_t line) const {
    const std::size_t block = line / BLOCK;
    if (block >= block_starts_.size()) return total_;  // line == lines(), at a block's start
    std::uint64_t rows = block_starts_[block];
    for (std::size_t k = block * BLOCK; k < line; ++k) rows += rows_of(k);
    return rows;
}

std::size_t RowCounts::line_of_row(std::uint64_t row) const {
    const auto after = std::upper_bound(block_starts_.begin(), block_starts_.end(), row);
    const auto block = static_cast<std::size_t>(after - block_starts_.begin()) - 1;
    std::size_t line = block * BLOCK;
    std::uint64_t first = block_starts_[block];
    while (line + 1 < per_line_.size() && first + rows_of(line) <= row) first += rows_of(line++);
    return line;
}

void RowCounts::push_back(std::uint64_t rows) {
    if (per_line_.size() % BLOCK == 0) block_starts_.push_back(total_);
    // Zero rows would wrap around and be stored as MANY.
    if (rows - 1 < MANY) {
        per_line_.push_back(static_cast<std::uint8_t>(rows - 1));
    } else {
        many_.emplace_back(per_line_.size(), rows);
        per_line_.push_back(MANY);
    }
    total_ += rows;
}

void RowCounts::pop_back() {
    // Must come first, since rows_of() may still need the entry in many_.
    total_ -= rows_of(per_line_.size() - 1);
    if (per_line_.back() == MANY) many_.pop_back();
    per_line_.pop_back();
    // Going from 257 lines to 256 empties block 1, so its start goes too.
    if (per_line_.size() % BLOCK == 0) block_starts_.pop_back();
}

void RowCounts::clear() {
    per_line_ = {};
    block_starts_ = {};
    many_ = {};
    total_ = 0;
}

void RowCounts::reserve(std::size_t lines) {
    per_line_.reserve(lines);
    block_starts_.reserve(lines / BLOCK + 1);
}

std::size_t RowCounts::memory_bytes() const {
    return per_line_.capacity() + block_starts_.capacity() * sizeof(std::uint64_t) +
           many_.capacity() * sizeof(std::pair<std::size_t, std::uint64_t>);
}
