#pragma once
// Compact storage of a parsed CSV file, in chunks that arrive while the file is read. A chunk
// holds whole records: their fields' bytes back to back in one arena string (the quotes and
// separators gone), per record where its bytes begin and its first field, per field where it
// ends counted from its record's start. Those ends take 16 bits while every record of the
// chunk is shorter than 64 KiB, as nearly all are, so a table costs about its text plus two
// bytes per field and eight per record. A chunk never changes once made: the table shares it
// (with a sort running on a worker thread, say) instead of copying it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/offset_list.h"

// The bytes of a chunk's fields: allocated for the piece of text they are parsed from, then
// given back down to what the fields hold (realloc shrinks a block where it is), so the bytes
// are written once and not copied again.
class CsvArena {
public:
    CsvArena() = default;
    // Room for `capacity` bytes, not yet written. Throws std::bad_alloc.
    explicit CsvArena(std::size_t capacity);
    // A copy of `bytes`.
    explicit CsvArena(std::string_view bytes);

    char* data() { return bytes_.get(); }
    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    // Keeps the first `size` bytes (of those written) and gives the rest back.
    void shrink_to(std::size_t size);

private:
    struct Free {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
};

struct CsvChunk {
    CsvArena arena;
    OffsetList record_starts;  // per record: where its bytes begin in arena
    OffsetList first_fields;   // per record and one more: its first field's index (the last: the field count)
    std::vector<std::uint16_t> short_ends;  // per field: its end from its record's start, while every record fits 16 bits
    OffsetList long_ends;                   // the same otherwise (short_ends is then empty)
    std::size_t widest = 0;                 // most fields in one record

    std::size_t record_count() const { return record_starts.size(); }
    std::size_t field_count(std::size_t record) const { return first_fields[record + 1] - first_fields[record]; }

    // Field `index` of `record`; empty when the record is shorter.
    std::string_view field(std::size_t record, std::size_t index) const {
        const std::uint64_t first = first_fields[record];
        if (index >= first_fields[record + 1] - first) return {};
        const std::uint64_t begin = index == 0 ? 0 : field_end(first + index - 1);
        return arena.view().substr(record_starts[record] + begin, field_end(first + index) - begin);
    }

    std::size_t memory_bytes() const {
        return arena.size() + record_starts.memory_bytes() + first_fields.memory_bytes() +
               short_ends.capacity() * sizeof(std::uint16_t) + long_ends.memory_bytes();
    }

private:
    std::uint64_t field_end(std::uint64_t field) const { return short_ends.empty() ? long_ends[field] : short_ends[field]; }
};

// A record being put together: its fields so far, the last of them perhaps still growing.
struct CsvRecordParts {
    std::string bytes;
    std::vector<std::uint64_t> field_ends;  // the finished fields; the current one runs from the last end to bytes' end

    bool empty() const { return bytes.empty() && field_ends.empty(); }
};

// A chunk of the one record `record` (whose last field is finished).
std::shared_ptr<const CsvChunk> single_record_chunk(CsvRecordParts record);

// The records of a CSV file in file order, each a list of fields; records keep the number of
// fields they had in the file.
class CsvRecords {
public:
    std::size_t record_count() const { return record_count_; }

    std::size_t field_count(std::size_t record) const {
        const Place place = locate(record);
        return place.chunk->field_count(place.record);
    }

    // Field `index` of `record`; empty when the record is shorter.
    std::string_view field(std::size_t record, std::size_t index) const {
        const Place place = locate(record);
        return place.chunk->field(place.record, index);
    }

    // The chunk `record` lies in and its index there, for a pass over many of its fields.
    std::pair<const CsvChunk*, std::size_t> chunk_of(std::size_t record) const {
        const Place place = locate(record);
        return {place.chunk, place.record};
    }

    // Adds the chunk's records after the others; what is there already is neither copied nor
    // moved.
    void append(std::shared_ptr<const CsvChunk> chunk);
    void clear();

    // The chunks in order, for passes over every record (the sort's keys).
    std::size_t chunk_count() const { return chunks_.size(); }
    const CsvChunk& chunk(std::size_t index) const { return *chunks_[index]; }

    std::size_t memory_bytes() const;

private:
    struct Place {
        const CsvChunk* chunk;
        std::size_t record;  // within the chunk
    };
    Place locate(std::size_t record) const;

    std::vector<std::shared_ptr<const CsvChunk>> chunks_;  // none empty
    std::vector<std::size_t> chunk_ends_;                  // per chunk: the records up to its end
    std::size_t record_count_ = 0;
};
