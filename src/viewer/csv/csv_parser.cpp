// A single pass over each piece with one character of look-ahead after a carriage return or
// a closing quote (what the look-ahead would have seen past a piece's end, the next piece's
// start says). Only ASCII bytes steer the parser, so it walks bytes: in valid UTF-8 no byte of
// a multi-byte character can be mistaken for a comma, quote or line break.
//
// Each input byte yields at most one output byte: a chunk's arena is made as large as its
// piece, and given back down to what its fields hold once they are parsed.

#include "viewer/csv/csv_parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.h"

#include "viewer/csv/cell_text.h"

namespace {

constexpr std::array<bool, 256> special_bytes() {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    table[static_cast<unsigned char>('\n')] = true;
    table[static_cast<unsigned char>('\r')] = true;
    return table;
}
constexpr std::array<bool, 256> SPECIAL = special_bytes();

constexpr std::string_view AMOUNT_SUFFIXES[] = {"金額", "総額", "残高", "請求額"};

// Copies the bytes from `read` up to the next special byte (or the end) to `out` at `write`.
// Sixteen bytes a step: a field is mostly plain bytes, and `out` has 16 bytes of room past
// any field, so a block is stored whole whatever part of it belongs to the field.
inline void copy_plain_run(const char* in, std::size_t size, std::size_t& read, char* out, std::size_t& write) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    while (read + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + read));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, quote)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, line_feed), _mm_cmpeq_epi8(block, carriage_return)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + write), block);
        const std::size_t plain = mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
        read += plain;
        write += plain;
        if (plain < 16) return;
    }
#endif
    while (read < size && !SPECIAL[static_cast<unsigned char>(in[read])]) out[write++] = in[read++];
}

// How much of a whole text parse_csv parses between two looks at its pass.
constexpr std::size_t WHOLE_TEXT_PIECE_BYTES = std::size_t{1} << 20;

// A list of offsets in the narrowest form that holds them, at its exact size.
OffsetList exact_offsets(const std::vector<std::uint64_t>& values) {
    OffsetList list;
    if (values.empty() || *std::max_element(values.begin(), values.end()) <= std::numeric_limits<std::uint32_t>::max()) {
        list.assign(std::vector<std::uint32_t>(values.begin(), values.end()));
    } else {
        list.assign(std::vector<std::uint64_t>(values));
    }
    return list;
}

// Where the parse puts what it finds: fields and record ends, first into the head (the record
// open before the piece), then into the piece's own records.
class PieceSink {
public:
    PieceSink(CsvPiece& piece, CsvParseScratch& scratch, bool at_record_start) : piece_(piece), scratch_(scratch), in_head_(!at_record_start) {
        scratch_.field_ends.clear();
        scratch_.record_starts.clear();
        scratch_.first_fields.assign(1, 0);
    }

    void end_field(std::size_t write) {
        if (in_head_) [[unlikely]] {
            piece_.head.field_ends.push_back(write);
        } else {
            scratch_.field_ends.push_back(write - record_begin_);
        }
    }

    void end_record(std::size_t write) {
        if (in_head_) [[unlikely]] {
            piece_.closes_open_record = true;
            in_head_ = false;
            records_begin_ = write;
        } else {
            scratch_.record_starts.push_back(record_begin_);
            widest_ = std::max<std::size_t>(widest_, scratch_.field_ends.size() - scratch_.first_fields.back());
            scratch_.first_fields.push_back(scratch_.field_ends.size());
            longest_ = std::max<std::size_t>(longest_, write - record_begin_);
        }
        record_begin_ = write;
    }

    // The piece's parts out of the fields' bytes `arena[0, write)`: the head and the tail
    // are copied out; the records keep the arena (the head's bytes stay before them, unused:
    // less than a record).
    void finish(CsvArena arena, std::size_t write) {
        const std::string_view bytes = arena.view();
        if (in_head_) {
            piece_.head.bytes.assign(bytes.substr(0, write));
            return;
        }
        piece_.leaves_head = true;
        piece_.head.bytes.assign(bytes.substr(0, records_begin_));
        piece_.tail.bytes.assign(bytes.substr(record_begin_, write - record_begin_));
        const std::size_t tail_fields = scratch_.first_fields.back();
        piece_.tail.field_ends.assign(scratch_.field_ends.begin() + static_cast<std::ptrdiff_t>(tail_fields), scratch_.field_ends.end());
        scratch_.field_ends.resize(tail_fields);
        if (scratch_.record_starts.empty()) return;
        auto chunk = std::make_shared<CsvChunk>();
        arena.shrink_to(record_begin_);
        chunk->arena = std::move(arena);
        chunk->record_starts = exact_offsets(scratch_.record_starts);
        chunk->first_fields = exact_offsets(scratch_.first_fields);
        chunk->widest = widest_;
        if (longest_ <= std::numeric_limits<std::uint16_t>::max()) {
            chunk->short_ends.assign(scratch_.field_ends.begin(), scratch_.field_ends.end());
        } else {
            chunk->long_ends = exact_offsets(scratch_.field_ends);
        }
        piece_.records = std::move(chunk);
    }

private:
    CsvPiece& piece_;
    CsvParseScratch& scratch_;
    bool in_head_;
    std::size_t record_begin_ = 0;   // write offset where the open record starts
    std::size_t records_begin_ = 0;  // write offset where the piece's own records start
    std::size_t widest_ = 0;
    std::size_t longest_ = 0;
};

}  // namespace

// Sixteen bytes a step: every byte of a file is counted.
// Each lane counts its hits down from zero for up to 255 blocks, then the lanes are summed.
std::size_t count_quotes(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    while (i + 16 <= text.size()) {
        __m128i lanes = _mm_setzero_si128();
        const std::size_t blocks = std::min<std::size_t>((text.size() - i) / 16, 255);
        for (std::size_t block = 0; block < blocks; ++block, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, quote));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < text.size(); ++i) count += text[i] == '"' ? 1 : 0;
    return count;
}

CsvParseStart parse_start_after(std::size_t quotes, char last, const CsvParseStart& start) {
    CsvParseStart next;
    // Every quote flips between inside and outside: a pair "" inside quotes closes and at once
    // reopens them, leaving one quote in the field.
    next.quoted = start.quoted != (quotes % 2 == 1);
    next.after_closing_quote = !next.quoted && last == '"';
    next.after_carriage_return = !next.quoted && last == '\r';
    next.at_record_start = false;
    return next;
}

CsvParseStart parse_start_after(std::string_view piece, const CsvParseStart& start) {
    if (piece.empty()) return start;
    return parse_start_after(count_quotes(piece), piece.back(), start);
}

CsvPiece parse_csv_piece(std::string_view piece, const CsvParseStart& start, CsvParseScratch& scratch) {
    CsvPiece parsed;
    PieceSink sink(parsed, scratch, start.at_record_start);
    const char* const in = piece.data();
    const std::size_t size = piece.size();
    CsvArena arena(size + 16);  // room for the last block copy_plain_run stores whole
    char* const out = arena.data();
    std::size_t read = 0;
    std::size_t write = 0;
    bool quoted = start.quoted;  // cleared at the start of every field
    if (!quoted && size > 0) {
        if (start.after_closing_quote && in[0] == '"') {
            out[write++] = '"';  // the second quote of a pair: stored, and quoting goes on
            read = 1;
            quoted = true;
        } else if (start.after_carriage_return && in[0] == '\n') {
            read = 1;
        }
    }
    while (read < size) {
        if (!quoted) {
            copy_plain_run(in, size, read, out, write);
            if (read == size) break;
            const char c = in[read++];
            if (c == ',') [[likely]] {
                sink.end_field(write);
                continue;
            }
            if (c == '"') {  // quoting starts anywhere in a field
                quoted = true;
                continue;
            }
            if (c == '\r' && read < size && in[read] == '\n') ++read;
            sink.end_field(write);  // LF, CR LF or a lone CR ends the record
            sink.end_record(write);
        } else {
            const void* quote = std::memchr(in + read, '"', size - read);
            const std::size_t stop = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - in) : size;
            std::memcpy(out + write, in + read, stop - read);
            write += stop - read;
            read = stop;
            if (read == size) break;  // an unterminated quote keeps what was read
            ++read;
            if (read == size) break;  // the next piece (or the end) tells what this quote was
            if (in[read] == '"') {
                out[write++] = '"';
                ++read;
            } else {
                quoted = false;  // the next character belongs to the same field, unquoted
            }
        }
    }
    sink.finish(std::move(arena), write);
    return parsed;
}

void CsvAssembler::add(CsvPiece piece, Chunks& out) {
    const std::uint64_t shift = open_.bytes.size();
    open_.bytes += piece.head.bytes;
    for (const std::uint64_t end : piece.head.field_ends) open_.field_ends.push_back(shift + end);
    if (piece.closes_open_record) {
        out.push_back(single_record_chunk(std::move(open_)));
        open_ = CsvRecordParts{};
    }
    if (piece.records) out.push_back(std::move(piece.records));
    if (piece.leaves_head) open_ = std::move(piece.tail);
}

void CsvAssembler::finish(Chunks& out) {
    // The last record counts when its field holds something or it has fields before it.
    if (open_.empty()) return;
    open_.field_ends.push_back(open_.bytes.size());
    out.push_back(single_record_chunk(std::move(open_)));
    open_ = CsvRecordParts{};
}

CsvRecords parse_csv(std::string_view text, const WorkPass& pass) {
    CsvRecords records;
    CsvAssembler assembler;
    CsvParseScratch scratch;
    CsvAssembler::Chunks chunks;
    CsvParseStart start;
    for (std::size_t at = 0; at < text.size(); at += WHOLE_TEXT_PIECE_BYTES) {
        pass.reach(at, text.size());
        if (pass.cancelled()) return records;  // nobody reads a stopped parse's table
        const std::string_view piece = std::string_view(text).substr(at, WHOLE_TEXT_PIECE_BYTES);
        const CsvParseStart next = parse_start_after(piece, start);
        assembler.add(parse_csv_piece(piece, start, scratch), chunks);
        start = next;
        for (auto& chunk : chunks) records.append(std::move(chunk));
        chunks.clear();
    }
    assembler.finish(chunks);
    for (auto& chunk : chunks) records.append(std::move(chunk));
    return records;
}

std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count) {
    std::vector<bool> flags(column_count, false);
    for (std::size_t column = 0; column < column_count && column < header.size(); ++column) {
        const std::string_view name = utf8::trim_white_space(header[column]);
        for (const std::string_view suffix : AMOUNT_SUFFIXES) {
            if (name.ends_with(suffix)) flags[column] = true;
        }
    }
    return flags;
}
