#pragma once
// Compact storage of a parsed CSV file. Every field's bytes lie back to back in one arena
// string (the decoded text itself, compacted in place by the parser); per field only its end
// offset is kept, per record only the index one past its last field. Offsets take 32 bits
// each while they fit, so a table costs about its text plus four bytes per field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/offset_list.h"
#include "core/work_signal.h"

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
    friend CsvRecords parse_csv(std::string text, const WorkPass& pass);

    std::uint64_t first_field(std::size_t record) const { return record == 0 ? 0 : record_ends_[record - 1]; }

    std::string arena_;
    OffsetList field_ends_;   // per field: end offset of its bytes in arena_
    OffsetList record_ends_;  // per record: index one past its last field
};
