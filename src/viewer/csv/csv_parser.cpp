// A single pass over the text with one character of look-ahead after a carriage return or
// a closing quote. Only ASCII bytes steer the parser, so it walks bytes: in valid UTF-8 no
// byte of a multi-byte character can be mistaken for a comma, quote or line break.
//
// The fields are written back into the text buffer itself: each input byte yields at most
// one output byte, so the write position never overtakes the read position.

#include "viewer/csv/csv_parser.h"

#include <algorithm>
#include <array>
#include <cstring>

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
void reserve_from_sample(std::string_view text, OffsetList& fields, OffsetList& records) {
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
}

// Field ends gathered a block at a time: one call per field into the list would cost more
// than the parsing itself.
class FieldEnds {
public:
    explicit FieldEnds(OffsetList& list) : list_(list) {}
    ~FieldEnds() { flush(); }
    void push_back(std::uint64_t end) {
        pending_[count_++] = end;
        if (count_ == BLOCK) flush();
    }
    std::size_t size() const { return list_.size() + count_; }
    void flush() {
        list_.append(pending_, count_);
        count_ = 0;
    }

private:
    static constexpr std::size_t BLOCK = 1024;
    OffsetList& list_;
    std::uint64_t pending_[BLOCK];
    std::size_t count_ = 0;
};

}  // namespace

CsvRecords parse_csv(std::string text) {
    CsvRecords records;
    reserve_from_sample(text, records.field_ends_, records.record_ends_);
    FieldEnds field_ends(records.field_ends_);
    OffsetList& record_ends = records.record_ends_;

    char* const buffer = text.data();
    const std::size_t size = text.size();
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t field_begin = 0;       // write offset where the current field starts
    std::size_t fields_in_record = 0;  // fields already finished in the current record
    bool quoted = false;               // cleared at the start of every field

    while (read < size) {
        if (!quoted) {
            while (read < size && !SPECIAL[static_cast<unsigned char>(buffer[read])]) buffer[write++] = buffer[read++];
            if (read == size) break;
            const char c = buffer[read++];
            if (c == '"') {  // quoting starts anywhere in a field
                quoted = true;
                continue;
            }
            if (c == '\r' && read < size && buffer[read] == '\n') ++read;
            field_ends.push_back(write);
            field_begin = write;
            ++fields_in_record;
            if (c != ',') {  // LF, CR LF or a lone CR ends the record
                record_ends.push_back(field_ends.size());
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
        field_ends.push_back(write);
        record_ends.push_back(field_ends.size());
    }

    field_ends.flush();
    text.resize(write);
    records.arena_ = std::move(text);
    records.field_ends_.trim_capacity();
    record_ends.trim_capacity();
    return records;
}

std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count) {
    std::vector<bool> flags(column_count, false);
    for (std::size_t column = 0; column < column_count && column < header.size(); ++column) {
        const std::string_view name = trim_white_space(header[column]);
        for (const std::string_view suffix : AMOUNT_SUFFIXES) {
            if (name.ends_with(suffix)) flags[column] = true;
        }
    }
    return flags;
}
