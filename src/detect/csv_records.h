#pragma once
// Compact storage of a parsed CSV file. Every field's bytes lie back to back in one arena
// string (the decoded text itself, compacted in place by the parser); per field only its end
// offset is kept, per record only the index one past its last field. Offsets take 32 bits
// each while they fit, so a table costs about its text plus four bytes per field.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// A growable list of unsigned values, stored in 32 bits until one needs more; then the
// whole list moves to 64 bits once.
class OffsetList {
public:
    void push_back(std::uint64_t value) {
        if (!wide_ && value <= std::numeric_limits<std::uint32_t>::max()) [[likely]] {
            narrow_values_.push_back(static_cast<std::uint32_t>(value));
        } else {
            push_back_wide(value);
        }
    }
    void append(const std::uint64_t* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (wide_ || values[i] > std::numeric_limits<std::uint32_t>::max()) {
                for (; i < count; ++i) push_back_wide(values[i]);
                return;
            }
            narrow_values_.push_back(static_cast<std::uint32_t>(values[i]));
        }
    }
    std::uint64_t operator[](std::size_t index) const { return wide_ ? wide_values_[index] : narrow_values_[index]; }
    std::size_t size() const { return wide_ ? wide_values_.size() : narrow_values_.size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        narrow_values_ = {};
        wide_values_ = {};
        wide_ = false;
    }
    // Large offset lists are filled in one pass; huge pages spare most of the page faults
    // that otherwise dominate parsing on virtual machines.
    void reserve(std::size_t count) {
        if (wide_) {
            wide_values_.reserve(count);
            platform::advise_huge_pages(wide_values_.data(), wide_values_.capacity() * sizeof(std::uint64_t));
        } else {
            narrow_values_.reserve(count);
            platform::advise_huge_pages(narrow_values_.data(), narrow_values_.capacity() * sizeof(std::uint32_t));
        }
    }
    // Takes over a list filled by a caller that knew the bound of its values up front.
    void assign(std::vector<std::uint32_t>&& values) {
        clear();
        narrow_values_ = std::move(values);
    }
    void assign(std::vector<std::uint64_t>&& values) {
        clear();
        wide_values_ = std::move(values);
        wide_ = true;
    }
    // Gives back spare capacity only when a size guess went badly wrong (more than half
    // unused). Shrinking copies the whole list and holds both copies at once, while the
    // untouched tail of a large block costs address space, not memory.
    void trim_capacity() {
        if (narrow_values_.capacity() - narrow_values_.size() > narrow_values_.capacity() / 2) narrow_values_.shrink_to_fit();
        if (wide_values_.capacity() - wide_values_.size() > wide_values_.capacity() / 2) wide_values_.shrink_to_fit();
    }
    std::size_t memory_bytes() const {
        return narrow_values_.capacity() * sizeof(std::uint32_t) + wide_values_.capacity() * sizeof(std::uint64_t);
    }

private:
    void push_back_wide(std::uint64_t value) {
        if (!wide_) {
            wide_values_.assign(narrow_values_.begin(), narrow_values_.end());
            narrow_values_ = {};
            wide_ = true;
        }
        wide_values_.push_back(value);
    }

    std::vector<std::uint32_t> narrow_values_;
    std::vector<std::uint64_t> wide_values_;
    bool wide_ = false;
};

// The records of a CSV file in file order, each a list of fields; records keep the number
// of fields they had in the file.
class CsvRecords {
public:
    std::size_t record_count() const { return record_ends_.size(); }

    std::size_t field_count(std::size_t record) const { return record_ends_[record] - first_field(record); }

    // Field `index` of `record`; empty when the record is shorter.
    std::string_view field(std::size_t record, std::size_t index) const {
        const std::uint64_t first = first_field(record);
        if (index >= record_ends_[record] - first) return {};
        const std::uint64_t field_index = first + index;
        const std::uint64_t begin = field_index == 0 ? 0 : field_ends_[field_index - 1];
        return std::string_view(arena_).substr(begin, field_ends_[field_index] - begin);
    }

    std::size_t memory_bytes() const { return arena_.capacity() + field_ends_.memory_bytes() + record_ends_.memory_bytes(); }

private:
    // The parser (viewer/csv/csv_parser.h) fills the arena and offsets directly.
    friend CsvRecords parse_csv(std::string text);

    std::uint64_t first_field(std::size_t record) const { return record == 0 ? 0 : record_ends_[record - 1]; }

    std::string arena_;
    OffsetList field_ends_;   // per field: end offset of its bytes in arena_
    OffsetList record_ends_;  // per record: index one past its last field
};
