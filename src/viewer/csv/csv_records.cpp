/*
 * Builds, shrinks and looks up the storage behind a CSV table. An arena owns one malloc'ed block,
 * a one-record chunk is filled from a record put together elsewhere, and the table holds chunks in
 * order beside a running total of their records. Appending keeps those two lists in step, which
 * lets a lookup find a record's chunk by binary search.
 */
#include "viewer/csv/csv_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

void CsvArena::Free::operator()(char* bytes) const { std::free(bytes); }

// At least one byte is requested, because malloc(0) may return null, which would look like a
// failed allocation.
CsvArena::CsvArena(std::size_t capacity) : bytes_(static_cast<char*>(std::malloc(std::max<std::size_t>(capacity, 1)))), size_(capacity) {
    if (!bytes_) throw std::bad_alloc();
}

CsvArena::CsvArena(std::string_view bytes) : CsvArena(bytes.size()) {
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

void CsvArena::shrink_to(std::size_t size) {
    if (size >= size_) return;
    // The C library shrinks the block where it is (a move would only cost a copy); a failed
    // realloc leaves the block as it was, which holds the bytes just as well.
    if (void* kept = std::realloc(bytes_.get(), std::max<std::size_t>(size, 1))) {
        (void)bytes_.release();
        // The old pointer is released first: realloc has already disposed of it, so resetting over
        // it would free it twice.
        bytes_.reset(static_cast<char*>(kept));
    }
    size_ = size;
}

std::shared_ptr<const CsvChunk> single_record_chunk(CsvRecordParts record) {
    auto chunk = std::make_shared<CsvChunk>();
    chunk->record_starts.push_back(0);
    chunk->first_fields.push_back(0);
    // This second entry closes the record: a field count is the difference between neighbouring
    // entries.
    chunk->first_fields.push_back(record.field_ends.size());
    chunk->widest = record.field_ends.size();
    const std::uint64_t longest = record.bytes.size();
    // No end exceeds the record's length, so 65,535 bytes still fit 16 bits while 65,536 need the
    // long list.
    if (longest <= std::numeric_limits<std::uint16_t>::max()) {
        chunk->short_ends.assign(record.field_ends.begin(), record.field_ends.end());
    } else {
        for (const std::uint64_t end : record.field_ends) chunk->long_ends.push_back(end);
    }
    chunk->arena = CsvArena(record.bytes);
    return chunk;
}

void CsvRecords::append(std::shared_ptr<const CsvChunk> chunk) {
    if (!chunk || chunk->record_count() == 0) return;
    record_count_ += chunk->record_count();
    chunks_.push_back(std::move(chunk));
    chunk_ends_.push_back(record_count_);
}

void CsvRecords::clear() {
    chunks_.clear();
    chunk_ends_.clear();
    record_count_ = 0;
}

std::size_t CsvRecords::memory_bytes() const {
    std::size_t bytes = chunks_.capacity() * sizeof(chunks_[0]) + chunk_ends_.capacity() * sizeof(std::size_t);
    for (const auto& chunk : chunks_) bytes += chunk->memory_bytes() + sizeof(CsvChunk);
    return bytes;
}

CsvRecords::Place CsvRecords::locate(std::size_t record) const {
    // Finds the first chunk whose end lies beyond the record. With ends 3 and 5, record 3 gives
    // chunk 1, local record 0. The record must be below record_count_, or the index runs past the
    // chunks.
    const auto found = std::upper_bound(chunk_ends_.begin(), chunk_ends_.end(), record);
    const auto index = static_cast<std::size_t>(found - chunk_ends_.begin());
    return Place{chunks_[index].get(), record - (index == 0 ? 0 : chunk_ends_[index - 1])};
}
