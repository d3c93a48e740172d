// A single pass over the text with one character of look-ahead after a carriage return or
// a closing quote. Only ASCII bytes steer the parser, so it walks bytes: in valid UTF-8 no
// byte of a multi-byte character can be mistaken for a comma, quote or line break.
//
// The fields are written back into the text buffer itself: each input byte yields at most
// one output byte, so the write position never overtakes the read position.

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
#include "platform/platform.h"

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

// Expected field and record counts, from the separators in the first 64 KiB. Reserving them
// up front spares the offset lists their doubling copies (and the page faults of each new
// block); a guess that proves short just lets them grow.
template <class Offset>
void reserve_from_sample(std::string_view text, std::vector<Offset>& fields, std::vector<Offset>& records) {
    const std::string_view sample = text.substr(0, 64 * 1024);
    if (sample.empty()) return;
    std::size_t separators = 0;
    std::size_t line_ends = 0;
    for (const char c : sample) {
        separators += c == ',' ? 1 : 0;
        line_ends += c == '\n' ? 1 : 0;
    }
    // A sample that is all separators must not reserve more than a plausible table needs.
    const double scale = static_cast<double>(text.size()) / static_cast<double>(sample.size()) * 1.05;
    const double most = static_cast<double>(text.size() / 2);
    fields.reserve(static_cast<std::size_t>(std::min(static_cast<double>(separators + line_ends) * scale, most)) + 16);
    records.reserve(static_cast<std::size_t>(std::min(static_cast<double>(line_ends) * scale, most)) + 16);
    // Large offset lists are filled in one pass; huge pages spare most of the page faults
    // that otherwise dominate parsing on virtual machines.
    platform::advise_huge_pages(fields.data(), fields.capacity() * sizeof(Offset));
    platform::advise_huge_pages(records.data(), records.capacity() * sizeof(Offset));
}

// Moves the bytes from `read` up to the next special byte (or the end) down to `write`.
// Sixteen bytes a step: a field is mostly plain bytes, and the write position trails the
// read position by the quotes removed so far, so a block is stored whole whenever that
// cannot reach a byte not yet read.
inline void copy_plain_run(char* buffer, std::size_t size, std::size_t& read, std::size_t& write) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    while (read + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + read));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, comma), _mm_cmpeq_epi8(block, quote)),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, line_feed), _mm_cmpeq_epi8(block, carriage_return)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        const std::size_t plain = mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(mask));
        if (write != read) {
            if (plain == 16 || read - write >= 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + write), block);
            } else {
                for (std::size_t k = 0; k < plain; ++k) buffer[write + k] = buffer[read + k];
            }
        }
        read += plain;
        write += plain;
        if (plain < 16) return;
    }
#endif
    while (read < size && !SPECIAL[static_cast<unsigned char>(buffer[read])]) buffer[write++] = buffer[read++];
}

// The parse proper, with offsets of type Offset: 32 bits whenever the text is below 4 GiB,
// which bounds every offset and count.
// How often the parse reports its position and looks whether it is to stop.
constexpr std::size_t CHECK_BYTES = std::size_t{1} << 20;

template <class Offset>
void parse_into(std::string& text, std::vector<Offset>& field_ends, std::vector<Offset>& record_ends,
                const WorkPass& pass) {
    reserve_from_sample(text, field_ends, record_ends);
    char* const buffer = text.data();
    const std::size_t size = text.size();
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t field_begin = 0;       // write offset where the current field starts
    std::size_t fields_in_record = 0;  // fields already finished in the current record
    bool quoted = false;               // cleared at the start of every field
    std::size_t next_check = CHECK_BYTES;

    while (read < size) {
        if (read >= next_check) {
            pass.reach(read, size);
            if (pass.cancelled()) break;  // nobody reads a stopped parse's table
            next_check = read + CHECK_BYTES;
        }
        if (!quoted) {
            copy_plain_run(buffer, size, read, write);
            if (read == size) break;
            const char c = buffer[read++];
            if (c == '"') {  // quoting starts anywhere in a field
                quoted = true;
                continue;
            }
            if (c == '\r' && read < size && buffer[read] == '\n') ++read;
            field_ends.push_back(static_cast<Offset>(write));
            field_begin = write;
            ++fields_in_record;
            if (c != ',') {  // LF, CR LF or a lone CR ends the record
                record_ends.push_back(static_cast<Offset>(field_ends.size()));
                fields_in_record = 0;
            }
        } else {
            const void* quote = std::memchr(buffer + read, '"', size - read);
            const std::size_t stop = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - buffer) : size;
            std::memmove(buffer + write, buffer + read, stop - read);
            write += stop - read;
            read = stop;
            if (read == size) break;  // an unterminated quote keeps what was read
            ++read;
            if (read == size) break;
            if (buffer[read] == '"') {
                buffer[write++] = '"';
                ++read;
            } else {
                quoted = false;  // the next character belongs to the same field, unquoted
            }
        }
    }
    if (write > field_begin || fields_in_record > 0) {
        field_ends.push_back(static_cast<Offset>(write));
        record_ends.push_back(static_cast<Offset>(field_ends.size()));
    }
    text.resize(write);
}

}  // namespace

CsvRecords parse_csv(std::string text, const WorkPass& pass) {
    CsvRecords records;
    const auto parse = [&]<class Offset>(std::vector<Offset> field_ends, std::vector<Offset> record_ends) {
        parse_into(text, field_ends, record_ends, pass);
        records.field_ends_.assign(std::move(field_ends));
        records.record_ends_.assign(std::move(record_ends));
    };
    // Every offset is at most the text's size, and there are no more fields than bytes.
    if (text.size() < std::numeric_limits<std::uint32_t>::max()) {
        parse(std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{});
    } else {
        parse(std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{});
    }
    records.arena_ = std::move(text);
    records.field_ends_.trim_capacity();
    records.record_ends_.trim_capacity();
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
